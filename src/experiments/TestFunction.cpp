#include "experiments/TestFunction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "experiments/EnumCount.h"
#include "experiments/Mpfr.h"
#include "experiments/TestFunctionImpl.h"
#include "experiments/WideMath.h"
#include "platform/NumberText.h"

namespace {
struct BuiltInRow
{
    FunctionRow row;
    BuiltIn id;
};

// The table; a new function is a new row (its size follows).
const BuiltInRow kRows[] = {
    {{"sin", "sin x", "sin(x)"}, BuiltIn::Sin},
    {{"cos", "cos x", "cos(x)"}, BuiltIn::Cos},
    {{"exp", "exp x", "exp(x)"}, BuiltIn::Exp},
    {{"cube", "x^3", "x^3"}, BuiltIn::Cube},
    {{"abs-cube", "|x|^3", "abs(x)^3"}, BuiltIn::AbsCube},
    {{"runge", "1/(1+25x^2)", "1/(1+25*x^2)"}, BuiltIn::Runge},
    {{"ln", "ln x", "log(x)"}, BuiltIn::Ln},
    // The noise stands for round-off in a real function: uniform on
    // [-1E-10, 1E-10] (a deviation of 1E-10/sqrt 3); its exact derivatives
    // are those of sin x.
    {{"noisy-sin", "sin x + 1E-10 noise", "sin(x) + unoise(1E-10/sqrt(3))"}, BuiltIn::None},
    // The classic test set of the step selectors' papers (Stepleman and
    // Winarsky; Gill, Murray, Saunders and Wright; Mathur), taken there at
    // x = 1, atan at x = 1/2.
    {{"atan", "atan x", "atan(x)"}, BuiltIn::Atan},
    {{"sqrt", "sqrt x", "sqrt(x)"}, BuiltIn::Sqrt},
    {{"exp-4x", "exp 4x", "exp(4*x)"}, BuiltIn::Exp4x},
    {{"x2-ln", "x^2 ln x", "x^2*log(x)"}, BuiltIn::X2Ln},
    {{"inverse", "1/x", "1/x"}, BuiltIn::Inverse},
    {{"exp-x2", "exp x^2", "exp(x^2)"}, BuiltIn::ExpX2},
};

const std::array<FunctionRow, std::size(kRows)> kFunctionRows = [] {
    std::array<FunctionRow, std::size(kRows)> rows{};
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        rows[i] = kRows[i].row;
    return rows;
}();

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A constant of an expression in MPFR, rounded to the variable's precision.
void setConstant(mpfr_ptr r, const TapeConstant &c)
{
    if (c.kind == TapeConstant::Pi) {
        mpfr_const_pi(r, MPFR_RNDN);
    } else if (c.kind == TapeConstant::E) {
        mpfr_set_ui(r, 1, MPFR_RNDN);
        mpfr_exp(r, r, MPFR_RNDN);
    } else {
        mpfr_set_str(r, c.text.c_str(), 10, MPFR_RNDN);
    }
}

// The reduction of a trigonometric argument modulo pi/2 needs pi to about
// as many bits as the argument's exponent: MPFR does it exactly, and within
// milliseconds up to exponents far beyond binary128's (16384). Beyond this
// exponent the exact reference is refused instead of taking minutes and
// hundreds of megabytes (sin(1e99999999) would need pi to 3.3e8 bits).
constexpr mpfr_exp_t kLargestTrigonometricExponent = 32768;

// Taylor-mode automatic differentiation: a value is the truncated Taylor
// series c_0 + c_1 t + ... + c_n t^n of a function of x + t, the c_k in
// 256-bit MPFR; f^(k)(x) = k! c_k. The recurrences are the classic ones
// (Griewank and Walther, "Evaluating Derivatives", chapter 13).
//
// Where a derivative does not exist, the series says from which order on:
// `rest` is the order of the remainder, c_k is f^(k)(x)/k! for k < rest
// only. A kink of abs, min or max where the two sides first differ in
// their coefficient m (|x| at 0: m = 1) leaves rest = m; the orders below
// it exist from both sides, and a product keeps the orders its factors'
// zeros vouch for (|x|^3 at 0: f' and f'' exist, f''' does not). A root
// at its branch point (sqrt, cbrt, a fraction's power, asin and acos at
// +-1, acosh at 1, each at a zero of its argument) has a value but is
// taken to have no derivative at all (sqrt(x^4) = x^2 at 0 is reported
// without one).
struct Series
{
    std::vector<Mp> c;
    double rest = std::numeric_limits<double>::infinity();
};

// The coefficient b_j = B_2j / (2j)! of the Bernoulli numbers for j = 1 to
// kBernoulliTerms, from B_2j = (-1)^(j+1) 2 (2j)! zeta(2j) / (2 pi)^(2j).
constexpr int kBernoulliTerms = 40;
const std::vector<Mp> &bernoulliOverFactorial()
{
    thread_local const std::vector<Mp> b = [] {
        std::vector<Mp> values(kBernoulliTerms + 1);
        Mp twoPi, power, zeta;
        mpfr_const_pi(twoPi.get(), MPFR_RNDN);
        mpfr_mul_ui(twoPi.get(), twoPi.get(), 2, MPFR_RNDN);
        for (int j = 1; j <= kBernoulliTerms; ++j) {
            mpfr_zeta_ui(zeta.get(), static_cast<unsigned long>(2 * j), MPFR_RNDN);
            mpfr_pow_ui(power.get(), twoPi.get(), static_cast<unsigned long>(2 * j), MPFR_RNDN);
            mpfr_ptr v = values[static_cast<std::size_t>(j)].get();
            mpfr_div(v, zeta.get(), power.get(), MPFR_RNDN);
            mpfr_mul_si(v, v, j % 2 == 1 ? 2 : -2, MPFR_RNDN);
        }
        return values;
    }();
    return b;
}

// The arguments of the Hurwitz zeta function's asymptotic series are moved
// to at least this (by zeta(s, z) = 1/z^s + zeta(s, z + 1)), where its
// kBernoulliTerms terms reach far beyond 256 bits for s up to 60.
constexpr long kHurwitzShift = 128;
// The shift takes one step for each unit below kHurwitzShift: below this
// argument the exact reference of lgamma and gamma is refused instead of
// taking seconds (a negative Double below -2^52 is a pole anyway).
constexpr long kLowestGammaArgument = 100000;

// The Taylor coefficients of the digamma function at z, psi(z + t) =
// sum d_m t^m for m = 0..count-1: d_0 = psi(z), d_m = (-1)^(m+1) zeta(m+1, z)
// with the Hurwitz zeta function zeta(s, z) = sum_k 1/(z+k)^s, valid for
// every z that is no pole (0, -1, -2, ...).
std::vector<Mp> digammaCoefficients(mpfr_srcptr z, int count)
{
    std::vector<Mp> d(static_cast<std::size_t>(count));
    if (count == 0)
        return d;
    mpfr_digamma(d[0].get(), z, MPFR_RNDN);
    if (count == 1)
        return d;
    // zeta(s, z) for s = 2..count: the first terms, then the series at w.
    std::vector<Mp> zeta(static_cast<std::size_t>(count) + 1);
    Mp w, inverse, power, t;
    mpfr_set(w.get(), z, MPFR_RNDN);
    while (mpfr_cmp_si(w.get(), kHurwitzShift) < 0) {
        mpfr_ui_div(inverse.get(), 1, w.get(), MPFR_RNDN);
        mpfr_mul(power.get(), inverse.get(), inverse.get(), MPFR_RNDN);
        for (int s = 2; s <= count; ++s) {
            mpfr_add(zeta[static_cast<std::size_t>(s)].get(),
                     zeta[static_cast<std::size_t>(s)].get(), power.get(), MPFR_RNDN);
            mpfr_mul(power.get(), power.get(), inverse.get(), MPFR_RNDN);
        }
        mpfr_add_ui(w.get(), w.get(), 1, MPFR_RNDN);
    }
    // zeta(s, w) ~ w^(1-s)/(s-1) + w^-s/2 + sum_j b_j s(s+1)...(s+2j-2) w^(-s-2j+1).
    const std::vector<Mp> &b = bernoulliOverFactorial();
    Mp inverseSquare, rising, term;
    mpfr_ui_div(inverse.get(), 1, w.get(), MPFR_RNDN);
    mpfr_mul(inverseSquare.get(), inverse.get(), inverse.get(), MPFR_RNDN);
    for (int s = 2; s <= count; ++s) {
        mpfr_ptr sum = zeta[static_cast<std::size_t>(s)].get();
        mpfr_pow_si(power.get(), w.get(), 1 - s, MPFR_RNDN); // w^(1-s)
        mpfr_div_si(t.get(), power.get(), s - 1, MPFR_RNDN);
        mpfr_add(sum, sum, t.get(), MPFR_RNDN);
        mpfr_mul(power.get(), power.get(), inverse.get(), MPFR_RNDN); // w^-s
        mpfr_div_ui(t.get(), power.get(), 2, MPFR_RNDN);
        mpfr_add(sum, sum, t.get(), MPFR_RNDN);
        mpfr_set_si(rising.get(), s, MPFR_RNDN);
        mpfr_mul(power.get(), power.get(), inverse.get(), MPFR_RNDN); // w^(-s-1)
        for (int j = 1; j <= kBernoulliTerms; ++j) {
            mpfr_mul(term.get(), b[static_cast<std::size_t>(j)].get(), rising.get(), MPFR_RNDN);
            mpfr_mul(term.get(), term.get(), power.get(), MPFR_RNDN);
            mpfr_add(sum, sum, term.get(), MPFR_RNDN);
            mpfr_mul_si(rising.get(), rising.get(), (s + 2 * j - 1) * (s + 2 * j), MPFR_RNDN);
            mpfr_mul(power.get(), power.get(), inverseSquare.get(), MPFR_RNDN);
        }
    }
    for (int m = 1; m < count; ++m) {
        mpfr_ptr dm = d[static_cast<std::size_t>(m)].get();
        mpfr_set(dm, zeta[static_cast<std::size_t>(m) + 1].get(), MPFR_RNDN);
        if (m % 2 == 0)
            mpfr_neg(dm, dm, MPFR_RNDN);
    }
    return d;
}

class SeriesMath
{
  public:
    using Value = Series;
    // f is not defined at x: a zero divisor, a pole, an argument outside a
    // function's domain.
    bool failed = false;
    // Why the exact reference is refused: a trigonometric argument beyond
    // 2^kLargestTrigonometricExponent, a gamma argument below
    // -kLowestGammaArgument; empty where it is not.
    std::string refusal;
    // A root at its branch point: f has a value but no derivative.
    bool branchPoint = false;

    explicit SeriesMath(int order) : n_(order) {}

    Series zero() const { return Series{std::vector<Mp>(static_cast<std::size_t>(n_) + 1)}; }
    // x at any stored point: every format's value is exact in binary128.
    Series variable(__float128 x) const
    {
        Series s = zero();
        mpfr_set_float128(s.c[0].get(), x, MPFR_RNDN);
        if (n_ >= 1)
            mpfr_set_ui(s.c[1].get(), 1, MPFR_RNDN);
        return s;
    }
    Series constant(const TapeConstant &k) const
    {
        Series s = zero();
        setConstant(s.c[0].get(), k);
        return s;
    }
    Series number(int v) const
    {
        Series s = zero();
        mpfr_set_si(s.c[0].get(), v, MPFR_RNDN);
        return s;
    }
    Series add(const Series &a, const Series &b) const
    {
        Series r = zero();
        for (int k = 0; k <= n_; ++k)
            mpfr_add(at(r, k), at(a, k), at(b, k), MPFR_RNDN);
        r.rest = std::min(a.rest, b.rest);
        return r;
    }
    Series sub(const Series &a, const Series &b) const
    {
        Series r = zero();
        for (int k = 0; k <= n_; ++k)
            mpfr_sub(at(r, k), at(a, k), at(b, k), MPFR_RNDN);
        r.rest = std::min(a.rest, b.rest);
        return r;
    }
    Series neg(const Series &a) const
    {
        Series r = zero();
        for (int k = 0; k <= n_; ++k)
            mpfr_neg(at(r, k), at(a, k), MPFR_RNDN);
        r.rest = a.rest;
        return r;
    }
    // (P_a + R_a)(P_b + R_b) with remainders of the orders a.rest and b.rest
    // and P starting at the orders of their first nonzero coefficients.
    Series mul(const Series &a, const Series &b) const
    {
        Series r = zero();
        Mp t;
        for (int k = 0; k <= n_; ++k)
            for (int j = 0; j <= k; ++j) {
                mpfr_mul(t.get(), at(a, j), at(b, k - j), MPFR_RNDN);
                mpfr_add(at(r, k), at(r, k), t.get(), MPFR_RNDN);
            }
        r.rest = std::min(leading(a) + b.rest, leading(b) + a.rest);
        return r;
    }
    // q = a / b: q_k = (a_k - sum_{j=1..k} b_j q_{k-j}) / b_0.
    Series div(const Series &a, const Series &b)
    {
        if (mpfr_zero_p(at(b, 0))) {
            failed = true;
            return zero();
        }
        Series q = zero();
        Mp t, sum;
        for (int k = 0; k <= n_; ++k) {
            mpfr_set(sum.get(), at(a, k), MPFR_RNDN);
            for (int j = 1; j <= k; ++j) {
                mpfr_mul(t.get(), at(b, j), at(q, k - j), MPFR_RNDN);
                mpfr_sub(sum.get(), sum.get(), t.get(), MPFR_RNDN);
            }
            mpfr_div(at(q, k), sum.get(), at(b, 0), MPFR_RNDN);
        }
        q.rest = std::min(a.rest, leading(a) + b.rest);
        return q;
    }
    Series powInt(const Series &a, int n) { return powerBySquaring(*this, a, n); }
    // a^b = exp(b log a), defined for a_0 > 0; a constant whole b (x^(1+1))
    // is a power like x^2, defined for every a; a constant positive b at a
    // zero a is 0, a branch point.
    Series pow(const Series &a, const Series &b)
    {
        bool constant = true;
        for (int k = 1; k <= n_ && constant; ++k)
            constant = mpfr_zero_p(at(b, k));
        if (constant && mpfr_integer_p(at(b, 0)) && mpfr_cmpabs_ui(at(b, 0), 1024) <= 0)
            return powInt(a, static_cast<int>(mpfr_get_si(at(b, 0), MPFR_RNDN)));
        if (constant && mpfr_zero_p(at(a, 0)) && mpfr_sgn(at(b, 0)) > 0)
            return atBranchPoint(zero(), a);
        return exp(mul(b, log(a)));
    }
    // r = a^(p/q) for an odd q, real for a negative a_0: from a r' = (p/q) a' r,
    // k a_0 r_k = sum_{j=1..k} ((p/q) j - (k - j)) a_j r_{k-j}.
    Series powRational(const Series &a, int p, int q)
    {
        if (mpfr_zero_p(at(a, 0))) {
            if (p < 0) {
                failed = true;
                return zero();
            }
            return atBranchPoint(zero(), a);
        }
        Series r = zero();
        Mp alpha, t;
        mpfr_set_si(alpha.get(), p, MPFR_RNDN);
        mpfr_div_si(alpha.get(), alpha.get(), q, MPFR_RNDN);
        mpfr_abs(t.get(), at(a, 0), MPFR_RNDN);
        mpfr_rootn_ui(t.get(), t.get(), static_cast<unsigned long>(q), MPFR_RNDN);
        mpfr_pow_si(at(r, 0), t.get(), p, MPFR_RNDN);
        if (mpfr_sgn(at(a, 0)) < 0 && p % 2 != 0)
            mpfr_neg(at(r, 0), at(r, 0), MPFR_RNDN);
        Mp sum, factor;
        for (int k = 1; k <= n_; ++k) {
            mpfr_set_zero(sum.get(), 1);
            for (int j = 1; j <= k; ++j) {
                mpfr_mul_si(factor.get(), alpha.get(), j, MPFR_RNDN);
                mpfr_sub_si(factor.get(), factor.get(), k - j, MPFR_RNDN);
                mpfr_mul(t.get(), factor.get(), at(a, j), MPFR_RNDN);
                mpfr_mul(t.get(), t.get(), at(r, k - j), MPFR_RNDN);
                mpfr_add(sum.get(), sum.get(), t.get(), MPFR_RNDN);
            }
            mpfr_div(sum.get(), sum.get(), at(a, 0), MPFR_RNDN);
            mpfr_div_si(at(r, k), sum.get(), k, MPFR_RNDN);
        }
        r.rest = a.rest;
        return r;
    }
    Series cbrt(const Series &a) { return powRational(a, 1, 3); }
    // e = exp(a): e_k = (1/k) sum_{j=1..k} j a_j e_{k-j}.
    Series exp(const Series &a) const
    {
        Series e = zero();
        mpfr_exp(at(e, 0), at(a, 0), MPFR_RNDN);
        Mp t;
        for (int k = 1; k <= n_; ++k) {
            for (int j = 1; j <= k; ++j) {
                mpfr_mul(t.get(), at(a, j), at(e, k - j), MPFR_RNDN);
                mpfr_mul_si(t.get(), t.get(), j, MPFR_RNDN);
                mpfr_add(at(e, k), at(e, k), t.get(), MPFR_RNDN);
            }
            mpfr_div_si(at(e, k), at(e, k), k, MPFR_RNDN);
        }
        e.rest = a.rest;
        return e;
    }
    Series expm1(const Series &a) const
    {
        Series e = exp(a);
        mpfr_expm1(at(e, 0), at(a, 0), MPFR_RNDN);
        return e;
    }
    // l = log(a), a_0 > 0: l_k = (a_k - (1/k) sum_{j=1..k-1} j l_j a_{k-j}) / a_0.
    Series log(const Series &a)
    {
        if (mpfr_sgn(at(a, 0)) <= 0) {
            failed = true;
            return zero();
        }
        Series l = zero();
        mpfr_log(at(l, 0), at(a, 0), MPFR_RNDN);
        Mp t, sum;
        for (int k = 1; k <= n_; ++k) {
            mpfr_set_zero(sum.get(), 1);
            for (int j = 1; j < k; ++j) {
                mpfr_mul(t.get(), at(l, j), at(a, k - j), MPFR_RNDN);
                mpfr_mul_si(t.get(), t.get(), j, MPFR_RNDN);
                mpfr_add(sum.get(), sum.get(), t.get(), MPFR_RNDN);
            }
            mpfr_div_si(sum.get(), sum.get(), k, MPFR_RNDN);
            mpfr_sub(sum.get(), at(a, k), sum.get(), MPFR_RNDN);
            mpfr_div(at(l, k), sum.get(), at(a, 0), MPFR_RNDN);
        }
        l.rest = a.rest;
        return l;
    }
    // log(1 + a), a_0 > -1, its value without the rounding of 1 + a_0.
    Series log1p(const Series &a)
    {
        Series l = log(add(number(1), a));
        if (!failed)
            mpfr_log1p(at(l, 0), at(a, 0), MPFR_RNDN);
        return l;
    }
    Series log2(const Series &a) { return logToBase(a, 2); }
    Series log10(const Series &a) { return logToBase(a, 10); }
    // s = sqrt(a), a_0 > 0: s_k = (a_k - sum_{j=1..k-1} s_j s_{k-j}) / (2 s_0);
    // 0 with no derivative at a_0 = 0.
    Series sqrt(const Series &a)
    {
        if (mpfr_sgn(at(a, 0)) < 0) {
            failed = true;
            return zero();
        }
        if (mpfr_zero_p(at(a, 0)))
            return atBranchPoint(zero(), a);
        Series s = zero();
        mpfr_sqrt(at(s, 0), at(a, 0), MPFR_RNDN);
        Mp t, sum;
        for (int k = 1; k <= n_; ++k) {
            mpfr_set(sum.get(), at(a, k), MPFR_RNDN);
            for (int j = 1; j < k; ++j) {
                mpfr_mul(t.get(), at(s, j), at(s, k - j), MPFR_RNDN);
                mpfr_sub(sum.get(), sum.get(), t.get(), MPFR_RNDN);
            }
            mpfr_div(sum.get(), sum.get(), at(s, 0), MPFR_RNDN);
            mpfr_div_ui(at(s, k), sum.get(), 2, MPFR_RNDN);
        }
        s.rest = a.rest;
        return s;
    }
    Series hypot(const Series &a, const Series &b)
    {
        Series h = sqrt(add(mul(a, a), mul(b, b)));
        if (!failed)
            mpfr_hypot(at(h, 0), at(a, 0), at(b, 0), MPFR_RNDN);
        return h;
    }
    Series sin(const Series &a) { return sinCos(a).first; }
    Series cos(const Series &a) { return sinCos(a).second; }
    Series tan(const Series &a)
    {
        auto [s, c] = sinCos(a);
        return div(s, c);
    }
    Series sinh(const Series &a) { return sinhCosh(a).first; }
    Series cosh(const Series &a) { return sinhCosh(a).second; }
    Series tanh(const Series &a)
    {
        auto [s, c] = sinhCosh(a);
        Series t = div(s, c);
        mpfr_tanh(at(t, 0), at(a, 0), MPFR_RNDN);
        return t;
    }
    // The inverse functions from their derivatives u(a): f(a)' = u(a) a'.
    Series atan(const Series &a)
    {
        Series r = integral(a, div(number(1), add(number(1), mul(a, a))));
        mpfr_atan(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    Series asin(const Series &a) { return arcSine(a, false); }
    Series acos(const Series &a) { return arcSine(a, true); }
    Series asinh(const Series &a)
    {
        Series r = integral(a, div(number(1), sqrt(add(number(1), mul(a, a)))));
        mpfr_asinh(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    // acosh(a), a_0 >= 1; a branch point at 1.
    Series acosh(const Series &a)
    {
        const int side = mpfr_cmp_ui(at(a, 0), 1);
        if (side < 0) {
            failed = true;
            return zero();
        }
        if (side == 0)
            return atBranchPoint(zero(), a);
        Series r = integral(a, div(number(1), sqrt(sub(mul(a, a), number(1)))));
        mpfr_acosh(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    // atanh(a), |a_0| < 1 (poles at +-1).
    Series atanh(const Series &a)
    {
        if (mpfr_cmpabs_ui(at(a, 0), 1) >= 0) {
            failed = true;
            return zero();
        }
        Series r = integral(a, div(number(1), sub(number(1), mul(a, a))));
        mpfr_atanh(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    // erf(a)' = 2/sqrt(pi) exp(-a^2) a'; erfc = 1 - erf.
    Series erf(const Series &a) { return errorFunction(a, false); }
    Series erfc(const Series &a) { return errorFunction(a, true); }
    // lgamma(a) = log |Gamma(a)|, its derivative the digamma function
    // psi(a): a pole at 0, -1, -2, ...
    Series lgamma(const Series &a)
    {
        if (isGammaPole(at(a, 0))) {
            failed = true;
            return zero();
        }
        if (mpfr_cmp_si(at(a, 0), -kLowestGammaArgument) < 0) {
            refusal = "too large for an exact reference: a gamma argument below -" +
                      std::to_string(kLowestGammaArgument);
            failed = true;
            return zero();
        }
        // psi(a) = sum_m d_m (a - a_0)^m, to order n - 1, by Horner's rule.
        const std::vector<Mp> d = digammaCoefficients(at(a, 0), n_);
        Series step = a;
        mpfr_set_zero(at(step, 0), 1);
        Series psi = zero();
        for (int m = n_ - 1; m >= 0; --m) {
            psi = mul(psi, step);
            mpfr_add(at(psi, 0), at(psi, 0), d[static_cast<std::size_t>(m)].get(), MPFR_RNDN);
        }
        Series r = integral(a, psi);
        int sign = 0;
        mpfr_lgamma(at(r, 0), &sign, at(a, 0), MPFR_RNDN);
        return r;
    }
    // Gamma(a) = sign * exp(lgamma(a)).
    Series gamma(const Series &a)
    {
        const Series l = lgamma(a);
        if (failed)
            return zero();
        Series g = exp(l);
        mpfr_gamma(at(g, 0), at(a, 0), MPFR_RNDN);
        if (mpfr_sgn(at(g, 0)) < 0)
            for (int k = 1; k <= n_; ++k)
                mpfr_neg(at(g, k), at(g, k), MPFR_RNDN);
        return g;
    }
    // |a| = max(a, -a): a kink where a's first nonzero coefficient has an
    // odd order.
    Series abs(const Series &a) const { return select(a, neg(a), true); }
    Series min(const Series &a, const Series &b) const { return select(a, b, false); }
    Series max(const Series &a, const Series &b) const { return select(a, b, true); }
    // The smooth part is the reference: a noise term is 0, round(f, s) is f
    // (for a grid of positive size, as the arithmetics have it).
    Series noise(const Series &, NoiseKind, int) const { return zero(); }
    Series roundRelative(const Series &f, const Series &s)
    {
        if (mpfr_sgn(at(s, 0)) <= 0)
            failed = true;
        return f;
    }

  private:
    // The order of the first nonzero coefficient among those known (below
    // rest), or rest (n + 1 at most) where all are zero.
    double leading(const Series &s) const
    {
        for (int k = 0; k <= n_ && k < s.rest; ++k)
            if (!mpfr_zero_p(at(s, k)))
                return k;
        return std::min(s.rest, static_cast<double>(n_ + 1));
    }
    // The value `value` of a root at a zero of its argument a.
    Series atBranchPoint(Series value, const Series &a)
    {
        if (n_ > 0)
            branchPoint = true;
        value.rest = a.rest;
        return value;
    }
    // The larger (or smaller) of a and b near x: decided by the first
    // coefficient in which they differ. Where that order m is odd they
    // switch at x, and the result is the side from the right with the
    // remainder's order m.
    Series select(const Series &a, const Series &b, bool larger) const
    {
        const Series d = sub(a, b);
        const double m = leading(d);
        if (m >= d.rest || m > n_) {
            Series r = a;
            r.rest = d.rest;
            return r;
        }
        const int k = static_cast<int>(m);
        const bool aLarger = mpfr_sgn(at(d, k)) > 0;
        Series r = aLarger == larger ? a : b;
        if (k % 2 == 1)
            r.rest = std::min(r.rest, m);
        else
            r.rest = std::min(a.rest, b.rest);
        return r;
    }
    // r' = u a': r_k = (1/k) sum_{j=1..k} j a_j u_{k-j}, r_0 left for the caller.
    Series integral(const Series &a, const Series &u) const
    {
        Series r = zero();
        Mp t;
        for (int k = 1; k <= n_; ++k) {
            for (int j = 1; j <= k; ++j) {
                mpfr_mul(t.get(), at(a, j), at(u, k - j), MPFR_RNDN);
                mpfr_mul_si(t.get(), t.get(), j, MPFR_RNDN);
                mpfr_add(at(r, k), at(r, k), t.get(), MPFR_RNDN);
            }
            mpfr_div_si(at(r, k), at(r, k), k, MPFR_RNDN);
        }
        r.rest = std::min(a.rest, u.rest);
        return r;
    }
    // asin(a) or acos(a), |a_0| <= 1; branch points at +-1.
    Series arcSine(const Series &a, bool cosine)
    {
        const int side = mpfr_cmpabs_ui(at(a, 0), 1);
        if (side > 0) {
            failed = true;
            return zero();
        }
        Series r = zero();
        if (side < 0) {
            Series u = div(number(cosine ? -1 : 1), sqrt(sub(number(1), mul(a, a))));
            r = integral(a, u);
        } else {
            r = atBranchPoint(zero(), a);
        }
        if (cosine)
            mpfr_acos(at(r, 0), at(a, 0), MPFR_RNDN);
        else
            mpfr_asin(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    Series errorFunction(const Series &a, bool complement)
    {
        Series u = exp(neg(mul(a, a)));
        Mp scale;
        mpfr_const_pi(scale.get(), MPFR_RNDN);
        mpfr_rec_sqrt(scale.get(), scale.get(), MPFR_RNDN);
        mpfr_mul_si(scale.get(), scale.get(), complement ? -2 : 2, MPFR_RNDN);
        for (int k = 0; k <= n_; ++k)
            mpfr_mul(at(u, k), at(u, k), scale.get(), MPFR_RNDN);
        Series r = integral(a, u);
        if (complement)
            mpfr_erfc(at(r, 0), at(a, 0), MPFR_RNDN);
        else
            mpfr_erf(at(r, 0), at(a, 0), MPFR_RNDN);
        return r;
    }
    Series logToBase(const Series &a, int base)
    {
        Series l = log(a);
        if (failed)
            return l;
        Mp lnBase;
        mpfr_set_ui(lnBase.get(), static_cast<unsigned long>(base), MPFR_RNDN);
        mpfr_log(lnBase.get(), lnBase.get(), MPFR_RNDN);
        for (int k = 1; k <= n_; ++k)
            mpfr_div(at(l, k), at(l, k), lnBase.get(), MPFR_RNDN);
        if (base == 2)
            mpfr_log2(at(l, 0), at(a, 0), MPFR_RNDN);
        else
            mpfr_log10(at(l, 0), at(a, 0), MPFR_RNDN);
        return l;
    }
    static bool isGammaPole(mpfr_srcptr v) { return mpfr_integer_p(v) && mpfr_sgn(v) <= 0; }

    // s_k = (1/k) sum j a_j c_{k-j}, c_k = -(1/k) sum j a_j s_{k-j}.
    std::pair<Series, Series> sinCos(const Series &a)
    {
        Series s = zero(), c = zero();
        if (mpfr_regular_p(at(a, 0)) && mpfr_get_exp(at(a, 0)) > kLargestTrigonometricExponent) {
            refusal = "too large for an exact reference: a trigonometric argument beyond 2^" +
                      std::to_string(kLargestTrigonometricExponent);
            failed = true;
            return {std::move(s), std::move(c)};
        }
        mpfr_sin_cos(at(s, 0), at(c, 0), at(a, 0), MPFR_RNDN);
        pairRecurrence(a, s, c, -1);
        return {std::move(s), std::move(c)};
    }
    // sh_k = (1/k) sum j a_j ch_{k-j}, ch_k = (1/k) sum j a_j sh_{k-j}.
    std::pair<Series, Series> sinhCosh(const Series &a) const
    {
        Series s = zero(), c = zero();
        mpfr_sinh_cosh(at(s, 0), at(c, 0), at(a, 0), MPFR_RNDN);
        pairRecurrence(a, s, c, 1);
        return {std::move(s), std::move(c)};
    }
    // s' = c a', c' = sign s a'.
    void pairRecurrence(const Series &a, Series &s, Series &c, int sign) const
    {
        Mp t, u;
        for (int k = 1; k <= n_; ++k) {
            for (int j = 1; j <= k; ++j) {
                mpfr_mul_si(t.get(), at(a, j), j, MPFR_RNDN);
                mpfr_mul(u.get(), t.get(), at(c, k - j), MPFR_RNDN);
                mpfr_add(at(s, k), at(s, k), u.get(), MPFR_RNDN);
                mpfr_mul(u.get(), t.get(), at(s, k - j), MPFR_RNDN);
                if (sign < 0)
                    mpfr_sub(at(c, k), at(c, k), u.get(), MPFR_RNDN);
                else
                    mpfr_add(at(c, k), at(c, k), u.get(), MPFR_RNDN);
            }
            mpfr_div_si(at(s, k), at(s, k), k, MPFR_RNDN);
            mpfr_div_si(at(c, k), at(c, k), k, MPFR_RNDN);
        }
        s.rest = a.rest;
        c.rest = a.rest;
    }

    static mpfr_ptr at(Series &s, int k) { return s.c[static_cast<std::size_t>(k)].get(); }
    static mpfr_srcptr at(const Series &s, int k) { return s.c[static_cast<std::size_t>(k)].get(); }

    int n_;
};

// The name of the derivative of order k: f′, f″, f‴, f⁽⁴⁾, ...; f for 0.
std::string derivativeName(int k)
{
    static const char *const kPrimes[] = {"f", "f′", "f″", "f‴"};
    if (k < 4)
        return kPrimes[k];
    static const char *const kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string digits;
    for (const char c : std::to_string(k))
        digits += kDigits[c - '0'];
    return "f⁽" + digits + "⁾";
}

// The derivatives f^(k)(x) = k! c_k in 256 bits; where they do not exist,
// the reason ("f is not defined at x = 0", "f′ does not exist at x = 0"),
// or the reason the reference is refused; where one is not finite, an
// empty reason.
Expected<std::vector<Mp>, std::string> derivatives(const FunctionImpl &f, double x, int maxOrder)
{
    if (maxOrder < 0 || !std::isfinite(x))
        return std::string();
    SeriesMath math(maxOrder);
    Series s = runTape(f.tape, math.variable(x), math);
    if (!math.refusal.empty())
        return math.refusal;
    const std::string at = " at x = " + FloatToStr(x, '.');
    if (math.failed)
        return "f is not defined" + at;
    const double missing = math.branchPoint ? 1 : std::ceil(s.rest);
    if (missing <= maxOrder)
        return derivativeName(static_cast<int>(missing)) + " does not exist" + at;
    Mp factorial;
    mpfr_set_ui(factorial.get(), 1, MPFR_RNDN);
    for (int k = 0; k <= maxOrder; ++k) {
        mpfr_ptr c = s.c[static_cast<std::size_t>(k)].get();
        if (k > 1)
            mpfr_mul_si(factorial.get(), factorial.get(), k, MPFR_RNDN);
        mpfr_mul(c, c, factorial.get(), MPFR_RNDN);
        if (!mpfr_number_p(c))
            return std::string();
    }
    return std::move(s.c);
}
bool hasNoiseTerms(const Tape &tape)
{
    return std::any_of(tape.code.begin(), tape.code.end(), [](const Instruction &in) {
        return in.op == Op::Noise || in.op == Op::Unoise || in.op == Op::Round;
    });
}

} // namespace

ExactValue exactValueOf(mpfr_srcptr value, mpfr_ptr rest)
{
    ExactValue v;
    v.hi = mpfr_get_float128(value, MPFR_RNDN);
    if (!finiteq(v.hi))
        return v;
    mpfr_set_float128(rest, v.hi, MPFR_RNDN);
    mpfr_sub(rest, value, rest, MPFR_RNDN);
    v.lo = mpfr_get_float128(rest, MPFR_RNDN);
    return v;
}

Expected<ExactValue, ExactValueFault> exactValue(const FunctionImpl &f, __float128 x)
{
    SeriesMath math(0);
    const Series s = runTape(f.tape, math.variable(x), math);
    if (!math.refusal.empty())
        return ExactValueFault::Refused;
    if (math.failed)
        return ExactValueFault::NotDefined;
    Mp rest;
    const ExactValue v = exactValueOf(s.c[0].get(), rest.get());
    if (!finiteq(v.hi))
        return mpfr_number_p(s.c[0].get()) ? ExactValueFault::Beyond : ExactValueFault::NotDefined;
    return v;
}

Expected<TestFunction, ParseError> TestFunction::parse(std::string_view nameOrExpression)
{
    const std::string_view text = trimmed(nameOrExpression);
    auto impl = std::make_shared<FunctionImpl>();
    for (const BuiltInRow &row : kRows) {
        if (row.row.name != text)
            continue;
        impl->name = std::string(row.row.name);
        impl->caption = std::string(row.row.caption);
        impl->builtIn = row.id;
        impl->tape = *compileExpression(row.row.expression);
        impl->noisy = hasNoiseTerms(impl->tape);
        return TestFunction(std::move(impl));
    }
    Expected<Tape, ParseError> tape = compileExpression(nameOrExpression);
    if (!tape)
        return tape.error();
    impl->name = std::string(text);
    impl->caption = std::string(text);
    impl->tape = std::move(*tape);
    impl->noisy = hasNoiseTerms(impl->tape);
    return TestFunction(std::move(impl));
}

const std::string &TestFunction::name() const
{
    return impl_->name;
}

const std::string &TestFunction::caption() const
{
    return impl_->caption;
}

TestFunction TestFunction::withSeed(unsigned seed) const
{
    auto impl = std::make_shared<FunctionImpl>(*impl_);
    impl->seed = seed;
    return TestFunction(std::move(impl));
}

unsigned TestFunction::seed() const
{
    return impl_->seed;
}

bool TestFunction::isMainWindowSine() const
{
    return impl_->builtIn == BuiltIn::Sin;
}

std::optional<std::vector<long double>> TestFunction::exactDerivatives(double x, int maxOrder) const
{
    Expected<std::vector<Mp>, std::string> exact = derivatives(*impl_, x, maxOrder);
    if (!exact)
        return std::nullopt;
    std::vector<long double> values;
    for (const Mp &value : *exact) {
        values.push_back(mpfr_get_ld(value.get(), MPFR_RNDN));
        if (!std::isfinite(values.back()))
            return std::nullopt;
    }
    return values;
}

std::optional<std::vector<ExactValue>> TestFunction::exactDerivativesWide(double x,
                                                                          int maxOrder) const
{
    Expected<std::vector<ExactValue>, std::string> exact = exactDerivativesOrReason(x, maxOrder);
    if (!exact)
        return std::nullopt;
    return std::move(*exact);
}

Expected<std::vector<ExactValue>, std::string>
TestFunction::exactDerivativesOrReason(double x, int maxOrder) const
{
    Expected<std::vector<Mp>, std::string> exact = derivatives(*impl_, x, maxOrder);
    if (!exact)
        return exact.error();
    std::vector<ExactValue> values;
    Mp rest;
    for (const Mp &value : *exact) {
        const ExactValue v = exactValueOf(value.get(), rest.get());
        if (!finiteq(v.hi))
            return std::string();
        values.push_back(v);
    }
    return values;
}

namespace {
// The name of an operation that the complex step cannot evaluate (no
// complex form of it here), or nothing.
const char *withoutComplexForm(Op op)
{
    switch (op) {
    case Op::Erf:
        return "erf";
    case Op::Erfc:
        return "erfc";
    case Op::Gamma:
        return "gamma";
    case Op::Lgamma:
        return "lgamma";
    case Op::Min:
        return "min";
    case Op::Max:
        return "max";
    case Op::Constant:
    case Op::X:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Neg:
    case Op::Pow:
    case Op::PowInt:
    case Op::PowRational:
    case Op::Sin:
    case Op::Cos:
    case Op::Tan:
    case Op::Exp:
    case Op::Log:
    case Op::Sqrt:
    case Op::Abs:
    case Op::Atan:
    case Op::Asin:
    case Op::Acos:
    case Op::Sinh:
    case Op::Cosh:
    case Op::Tanh:
    case Op::Asinh:
    case Op::Acosh:
    case Op::Atanh:
    case Op::Expm1:
    case Op::Log1p:
    case Op::Log2:
    case Op::Log10:
    case Op::Cbrt:
    case Op::Hypot:
    case Op::Noise:
    case Op::Unoise:
    case Op::Round:
        return nullptr;
    }
    unnamedEnumValue("operation");
}
} // namespace

std::optional<std::string> TestFunction::complexStepProblem() const
{
    for (const Instruction &in : impl_->tape.code)
        if (const char *name = withoutComplexForm(in.op))
            return "the complex step needs a complex " + std::string(name) +
                   ", which is not available";
    return std::nullopt;
}

std::span<const FunctionRow> functions()
{
    return kFunctionRows;
}

namespace {
// Appends `word` to the list, after `separator` where the list is not empty.
void appendTo(std::string &list, std::string_view separator, std::string_view word)
{
    if (!list.empty())
        list.append(separator);
    list.append(word);
}
} // namespace

std::string expressionFunctionsText()
{
    std::string one, two;
    for (const FunctionName &f : functionNames())
        appendTo(f.arguments == 1 ? one : two, " ", f.name);
    return one + "; of two arguments: " + two;
}

std::string expressionHelp()
{
    std::string rows;
    for (const FunctionRow &row : functions())
        appendTo(rows, ", ", std::string(row.name) + " (" + std::string(row.caption) + ")");
    std::string complexless;
    for (const FunctionName &f : functionNames())
        if (withoutComplexForm(f.op))
            appendTo(complexless, " ", f.name);
    return "Listed functions: " + rows +
           ".\n\nAn expression in x is made of numbers (2.5, 1e-3), x, pi, e, the operators "
           "+ - * / ^, parentheses and the functions " +
           expressionFunctionsText() +
           ", the arguments separated by a comma: pow(x, 2.5), hypot(x, 1).\n\n"
           "noise(s) is normal noise of standard deviation s, unoise(s) uniform noise of "
           "standard deviation s (on [-s*sqrt(3), s*sqrt(3)]), round(f, s) is f rounded to "
           "s-relative digits (the nearest multiple of s*2^floor(log2 |f|)): each the same "
           "for the same x and seed; the exact derivatives leave the noise out.\n\n"
           "x^(p/q) with a fraction whose lowest terms have an odd q is the real power: "
           "x^(1/3) is the cube root for x < 0 too; any other power of a negative base has "
           "no real value.\n\n"
           "Where the exact derivative does not exist (a kink of abs, min or max, sqrt or "
           "cbrt at 0, a pole, outside the domain) the points of that x fail with the reason, "
           "such as \"f′ does not exist at x = 0\".\n\n"
           "The complex step has no complex form of " +
           complexless + ": it fails for an expression with one of them.";
}
