#include "experiments/TestFunction.h"

#include <array>
#include <cmath>
#include <iterator>

#include "experiments/Mpfr.h"
#include "experiments/TestFunctionImpl.h"
#include "experiments/WideMath.h"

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
    // The noise stands for round-off in a real function: its exact
    // derivatives are those of sin x.
    {{"noisy-sin", "sin x + 1E-10 noise", "sin(x)"}, BuiltIn::NoisySin},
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
struct Series
{
    std::vector<Mp> c;
};

class SeriesMath
{
  public:
    using Value = Series;
    bool failed = false;
    // A trigonometric argument beyond 2^kLargestTrigonometricExponent.
    bool tooLarge = false;

    explicit SeriesMath(int order) : n_(order) {}

    Series zero() const { return Series{std::vector<Mp>(static_cast<std::size_t>(n_) + 1)}; }
    Series variable(double x) const
    {
        Series s = zero();
        mpfr_set_d(s.c[0].get(), x, MPFR_RNDN);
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
        return r;
    }
    Series sub(const Series &a, const Series &b) const
    {
        Series r = zero();
        for (int k = 0; k <= n_; ++k)
            mpfr_sub(at(r, k), at(a, k), at(b, k), MPFR_RNDN);
        return r;
    }
    Series neg(const Series &a) const
    {
        Series r = zero();
        for (int k = 0; k <= n_; ++k)
            mpfr_neg(at(r, k), at(a, k), MPFR_RNDN);
        return r;
    }
    Series mul(const Series &a, const Series &b) const
    {
        Series r = zero();
        Mp t;
        for (int k = 0; k <= n_; ++k)
            for (int j = 0; j <= k; ++j) {
                mpfr_mul(t.get(), at(a, j), at(b, k - j), MPFR_RNDN);
                mpfr_add(at(r, k), at(r, k), t.get(), MPFR_RNDN);
            }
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
        return q;
    }
    Series powInt(const Series &a, int n) { return powerBySquaring(*this, a, n); }
    // a^b = exp(b log a), defined for a_0 > 0; a constant whole b (x^(1+1))
    // is a power like x^2, defined for every a.
    Series pow(const Series &a, const Series &b)
    {
        bool constant = mpfr_integer_p(at(b, 0)) && mpfr_cmpabs_ui(at(b, 0), 1024) <= 0;
        for (int k = 1; k <= n_ && constant; ++k)
            constant = mpfr_zero_p(at(b, k));
        if (constant)
            return powInt(a, static_cast<int>(mpfr_get_si(at(b, 0), MPFR_RNDN)));
        return exp(mul(b, log(a)));
    }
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
        return l;
    }
    // s = sqrt(a), a_0 > 0: s_k = (a_k - sum_{j=1..k-1} s_j s_{k-j}) / (2 s_0).
    Series sqrt(const Series &a)
    {
        if (mpfr_sgn(at(a, 0)) < 0 || (mpfr_zero_p(at(a, 0)) && n_ > 0)) {
            failed = true;
            return zero();
        }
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
        return s;
    }
    Series sin(const Series &a) { return sinCos(a).first; }
    Series cos(const Series &a) { return sinCos(a).second; }
    Series tan(const Series &a)
    {
        auto [s, c] = sinCos(a);
        return div(s, c);
    }
    // |a|: the sign of the first coefficient that is not zero, so at a zero
    // of the argument the derivatives are those from the right.
    Series abs(const Series &a) const
    {
        for (int k = 0; k <= n_; ++k)
            if (!mpfr_zero_p(at(a, k)))
                return mpfr_sgn(at(a, k)) < 0 ? neg(a) : a;
        return a;
    }

  private:
    // s_k = (1/k) sum j a_j c_{k-j}, c_k = -(1/k) sum j a_j s_{k-j}.
    std::pair<Series, Series> sinCos(const Series &a)
    {
        Series s = zero(), c = zero();
        if (mpfr_regular_p(at(a, 0)) && mpfr_get_exp(at(a, 0)) > kLargestTrigonometricExponent) {
            tooLarge = true;
            failed = true;
            return {std::move(s), std::move(c)};
        }
        mpfr_sin_cos(at(s, 0), at(c, 0), at(a, 0), MPFR_RNDN);
        Mp t;
        for (int k = 1; k <= n_; ++k) {
            for (int j = 1; j <= k; ++j) {
                mpfr_mul_si(t.get(), at(a, j), j, MPFR_RNDN);
                Mp u;
                mpfr_mul(u.get(), t.get(), at(c, k - j), MPFR_RNDN);
                mpfr_add(at(s, k), at(s, k), u.get(), MPFR_RNDN);
                mpfr_mul(u.get(), t.get(), at(s, k - j), MPFR_RNDN);
                mpfr_sub(at(c, k), at(c, k), u.get(), MPFR_RNDN);
            }
            mpfr_div_si(at(s, k), at(s, k), k, MPFR_RNDN);
            mpfr_div_si(at(c, k), at(c, k), k, MPFR_RNDN);
        }
        return {std::move(s), std::move(c)};
    }

    static mpfr_ptr at(Series &s, int k) { return s.c[static_cast<std::size_t>(k)].get(); }
    static mpfr_srcptr at(const Series &s, int k) { return s.c[static_cast<std::size_t>(k)].get(); }

    int n_;
};

// The derivatives f^(k)(x) = k! c_k in 256 bits; where they do not exist or
// are not finite, an empty reason, or the reason the reference is refused.
Expected<std::vector<Mp>, std::string> derivatives(const FunctionImpl &f, double x, int maxOrder)
{
    if (maxOrder < 0 || !std::isfinite(x))
        return std::string();
    SeriesMath math(maxOrder);
    Series s = runTape(f.tape, math.variable(x), math);
    if (math.tooLarge)
        return std::string("too large for an exact reference: a trigonometric argument beyond "
                           "2^") +
               std::to_string(kLargestTrigonometricExponent);
    if (math.failed)
        return std::string();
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
} // namespace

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
        return TestFunction(std::move(impl));
    }
    Expected<Tape, ParseError> tape = compileExpression(nameOrExpression);
    if (!tape)
        return tape.error();
    impl->name = std::string(text);
    impl->caption = std::string(text);
    impl->tape = std::move(*tape);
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
        ExactValue v;
        v.hi = mpfr_get_float128(value.get(), MPFR_RNDN);
        if (!finiteq(v.hi))
            return std::string();
        mpfr_set_float128(rest.get(), v.hi, MPFR_RNDN);
        mpfr_sub(rest.get(), value.get(), rest.get(), MPFR_RNDN);
        v.lo = mpfr_get_float128(rest.get(), MPFR_RNDN);
        values.push_back(v);
    }
    return values;
}

std::span<const FunctionRow> functions()
{
    return kFunctionRows;
}
