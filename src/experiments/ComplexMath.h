#pragma once

#include <complex>
#include <type_traits>
#include <utility>

#include "experiments/Arithmetic.h"
#include "experiments/Tape.h"
#include "experiments/WideMath.h"

// The complex elementary functions of extended, for the complex step.
using WideComplexLd = std::complex<long double>;

// A complex number of a precision: both parts in its Work type.
template <typename A> struct Cx
{
    typename A::Work re = 0;
    typename A::Work im = 0;
};

// Complex arithmetic of precision A for the complex step: + - * / with each
// real operation rounded to the precision; the elementary functions
// computed in A::ComplexWide (extended for binary16 to x87, binary128 with
// libquadmath for extended and binary128) and their parts rounded to the
// precision. abs(z) is z * sign(Re z), as usual for the complex step;
// log, sqrt and a non-integer power keep the real domain (Re z > 0, Re z >= 0)
// so that ln x fails for x <= 0 here as well; so do the other functions
// with a branch point on the real axis (asin, acos, acosh, atanh, log1p,
// log2, log10, cbrt and a fraction's power at 0). erf, erfc, gamma, lgamma,
// min and max have no complex form here: an expression with them fails
// every point of the complex step, with the function's name in `refused`.
template <typename A> struct ComplexMath
{
    using W = typename A::Work;
    using Value = Cx<A>;
    static constexpr bool kQuad = std::is_same_v<typename A::ComplexWide, __float128>;
    bool failed = false;
    // The first function without a complex form that the evaluation met.
    const char *refused = nullptr;

    static W r(W v) { return A::round(v); }
    // An extended value rounded to the precision's operations once (x87's
    // operations are extended).
    static W fromExtended(long double v)
    {
        if constexpr (std::is_same_v<A, Binary16Arith>)
            return roundToHalf(v);
        else
            return static_cast<W>(v);
    }
    Value checked(Value v)
    {
        if (!isFiniteValue(v.re) || !isFiniteValue(v.im))
            failed = true;
        return v;
    }
    Value constant(const TapeConstant &c) const
    {
        if constexpr (kQuad)
            return {static_cast<W>(c.quad), 0};
        else
            return {fromExtended(c.extended), 0};
    }
    Value number(int n) const { return {static_cast<W>(n), 0}; }
    Value add(Value a, Value b) { return checked({r(a.re + b.re), r(a.im + b.im)}); }
    Value sub(Value a, Value b) { return checked({r(a.re - b.re), r(a.im - b.im)}); }
    Value mul(Value a, Value b)
    {
        return checked({r(r(a.re * b.re) - r(a.im * b.im)), r(r(a.re * b.im) + r(a.im * b.re))});
    }
    Value div(Value a, Value b)
    {
        if (b.re == 0 && b.im == 0) {
            failed = true;
            return {0, 0};
        }
        const W d = r(r(b.re * b.re) + r(b.im * b.im));
        return checked(
            {r(r(r(a.re * b.re) + r(a.im * b.im)) / d), r(r(r(a.im * b.re) - r(a.re * b.im)) / d)});
    }
    Value neg(Value a) { return {-a.re, -a.im}; }
    Value abs(Value a) { return a.re < 0 ? neg(a) : a; }
    Value powInt(Value a, int n) { return powerBySquaring(*this, a, n); }

    template <typename F> Value wide(Value a, F f)
    {
        if constexpr (kQuad) {
            __complex128 z;
            __real__ z = static_cast<__float128>(a.re);
            __imag__ z = static_cast<__float128>(a.im);
            const __complex128 w = f(z);
            return checked({static_cast<W>(__real__ w), static_cast<W>(__imag__ w)});
        } else {
            const WideComplexLd w = f(WideComplexLd(a.re, a.im));
            return checked({fromExtended(w.real()), fromExtended(w.imag())});
        }
    }
    Value sin(Value a)
    {
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return csinq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::sin(z); });
    }
    Value cos(Value a)
    {
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return ccosq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::cos(z); });
    }
    Value tan(Value a)
    {
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return ctanq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::tan(z); });
    }
    Value exp(Value a)
    {
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return cexpq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::exp(z); });
    }
    Value log(Value a)
    {
        if (!(a.re > 0))
            failed = true;
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return clogq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::log(z); });
    }
    Value sqrt(Value a)
    {
        if (a.re < 0)
            failed = true;
        if constexpr (kQuad)
            return wide(a, [](__complex128 z) { return csqrtq(z); });
        else
            return wide(a, [](WideComplexLd z) { return std::sqrt(z); });
    }
    Value pow(Value a, Value b)
    {
        if (!(a.re > 0))
            failed = true;
        if constexpr (kQuad) {
            __complex128 e;
            __real__ e = static_cast<__float128>(b.re);
            __imag__ e = static_cast<__float128>(b.im);
            return wide(a, [e](__complex128 z) { return cpowq(z, e); });
        } else {
            const WideComplexLd e(b.re, b.im);
            return wide(a, [e](WideComplexLd z) { return std::pow(z, e); });
        }
    }
    // The value of a function of the real and imaginary parts, f(re, im)
    // giving both parts in the wide real type.
    template <typename F> Value parts(Value a, F f)
    {
        using R = typename A::ComplexWide;
        if constexpr (kQuad) {
            const auto [re, im] = f(static_cast<R>(a.re), static_cast<R>(a.im));
            return checked({static_cast<W>(re), static_cast<W>(im)});
        } else {
            const auto [re, im] = f(static_cast<R>(a.re), static_cast<R>(a.im));
            return checked({fromExtended(re), fromExtended(im)});
        }
    }
    Value refuse(const char *name)
    {
        failed = true;
        if (!refused)
            refused = name;
        return {0, 0};
    }
    // A value only where the real function is analytic at Re z: the
    // domain's open interval.
    Value inside(bool analytic, Value v)
    {
        if (!analytic)
            failed = true;
        return v;
    }
    // The value of a complex function of the wide type: quad(z) in
    // libquadmath, extended(z) in std::complex<long double>.
    template <typename Q, typename E> Value either(Value a, Q quad, E extended)
    {
        if constexpr (kQuad)
            return wide(a, quad);
        else
            return wide(a, extended);
    }
    Value sinh(Value a)
    {
        return either(
            a, [](__complex128 z) { return csinhq(z); },
            [](WideComplexLd z) { return std::sinh(z); });
    }
    Value cosh(Value a)
    {
        return either(
            a, [](__complex128 z) { return ccoshq(z); },
            [](WideComplexLd z) { return std::cosh(z); });
    }
    Value tanh(Value a)
    {
        return either(
            a, [](__complex128 z) { return ctanhq(z); },
            [](WideComplexLd z) { return std::tanh(z); });
    }
    Value asinh(Value a)
    {
        return either(
            a, [](__complex128 z) { return casinhq(z); },
            [](WideComplexLd z) { return std::asinh(z); });
    }
    Value atan(Value a)
    {
        return either(
            a, [](__complex128 z) { return catanq(z); },
            [](WideComplexLd z) { return std::atan(z); });
    }
    Value asin(Value a)
    {
        return inside(a.re > -1 && a.re < 1, either(
                                                 a, [](__complex128 z) { return casinq(z); },
                                                 [](WideComplexLd z) { return std::asin(z); }));
    }
    Value acos(Value a)
    {
        return inside(a.re > -1 && a.re < 1, either(
                                                 a, [](__complex128 z) { return cacosq(z); },
                                                 [](WideComplexLd z) { return std::acos(z); }));
    }
    Value acosh(Value a)
    {
        return inside(a.re > 1, either(
                                    a, [](__complex128 z) { return cacoshq(z); },
                                    [](WideComplexLd z) { return std::acosh(z); }));
    }
    Value atanh(Value a)
    {
        return inside(a.re > -1 && a.re < 1, either(
                                                 a, [](__complex128 z) { return catanhq(z); },
                                                 [](WideComplexLd z) { return std::atanh(z); }));
    }
    // e^z - 1 = (e^x - 1) cos y - 2 sin^2(y/2) + i e^x sin y, without the
    // cancellation of e^z - 1 near 0.
    Value expm1(Value a)
    {
        return parts(a, [](auto x, auto y) {
            const auto s = wideSin(y / 2);
            return std::pair(wideExpm1(x) * wideCos(y) - 2 * s * s, wideExp(x) * wideSin(y));
        });
    }
    // log(1 + z) = log1p(2x + x^2 + y^2) / 2 + i atan2(y, 1 + x).
    Value log1p(Value a)
    {
        return inside(a.re > -1, parts(a, [](auto x, auto y) {
                          return std::pair(wideLog1p(x * (2 + x) + y * y) / 2, wideAtan2(y, 1 + x));
                      }));
    }
    Value log2(Value a) { return logToBase(a, 2); }
    Value log10(Value a) { return logToBase(a, 10); }
    // The real cube root's branch: z^(1/3) for Re z > 0, -(-z)^(1/3) for
    // Re z < 0.
    Value cbrt(Value a) { return powRational(a, 1, 3); }
    // a^(p/q), q odd, on the branch that is real on the real axis: a^(p/q)
    // for Re a > 0, (-1)^p (-a)^(p/q) for Re a < 0. The exponent is the
    // precision's quotient p/q, as a^(p/q) typed with Pow has it.
    Value powRational(Value a, int p, int q)
    {
        if (a.re == 0)
            failed = true;
        const Value e = div(number(p), number(q));
        if (a.re < 0) {
            const Value power = pow(neg(a), e);
            return p % 2 != 0 ? neg(power) : power;
        }
        return pow(a, e);
    }
    // sqrt(a^2 + b^2), analytic where a^2 + b^2 has a positive real part.
    Value hypot(Value a, Value b) { return sqrt(add(mul(a, a), mul(b, b))); }
    Value erf(Value) { return refuse("erf"); }
    Value erfc(Value) { return refuse("erfc"); }
    Value gamma(Value) { return refuse("gamma"); }
    Value lgamma(Value) { return refuse("lgamma"); }
    Value min(Value, Value) { return refuse("min"); }
    Value max(Value, Value) { return refuse("max"); }
    // The noise is real: it moves the real part only, of the size the real
    // part of s gives it (the imaginary step sees none of it).
    NoisePoint noisePoint;
    Value noise(Value s, NoiseKind kind, int term)
    {
        return checked({r(s.re * static_cast<W>(noisePoint.deviate(kind, term))), 0});
    }
    Value roundRelative(Value f, Value s)
    {
        if (!(s.re > 0))
            failed = true;
        if constexpr (std::is_same_v<W, __float128>)
            return checked({roundToRelativeGrid(f.re, s.re), f.im});
        else
            return checked({r(static_cast<W>(roundToRelativeGrid(static_cast<long double>(f.re),
                                                                 static_cast<long double>(s.re)))),
                            f.im});
    }

  private:
    Value logToBase(Value a, int base)
    {
        if (!(a.re > 0))
            failed = true;
        return parts(a, [base](auto x, auto y) {
            using R = decltype(x);
            const R lnBase = wideLog(static_cast<R>(base));
            return std::pair(wideLog(wideHypot(x, y)) / lnBase, wideAtan2(y, x) / lnBase);
        });
    }
};
