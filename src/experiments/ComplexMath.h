#pragma once

#include <type_traits>

#include "experiments/Arithmetic.h"
#include "experiments/CorrectRounding.h"
#include "experiments/Tape.h"
#include "experiments/WideMath.h"

// A complex value known to about 60 digits in each part.
struct ExactComplex
{
    ExactValue re;
    ExactValue im;
};

// The complex elementary functions of the complex step, exact (GNU MPC
// and MPFR at kExactBits) from parts that are binary128 numbers.
// f(re + i im) of an elementary function (sin ... atanh, expm1, log1p,
// log2, log10) on the principal branch: log1p(z) is log(1 + z), log2 and
// log10 the principal log over ln 2 and ln 10. Any other operation throws
// std::logic_error.
ExactComplex exactComplex(Op f, __float128 re, __float128 im);
// z^e = exp(e log z), principal branch.
ExactComplex exactComplexPow(__float128 re, __float128 im, __float128 powerRe, __float128 powerIm);
// z^(p/q) = exp((p/q) log z) with the exact quotient p/q, principal branch.
ExactComplex exactComplexPowRational(__float128 re, __float128 im, int p, int q);

// A complex number of a precision: both parts in its Work type.
template <typename A> struct Cx
{
    typename A::Work re = 0;
    typename A::Work im = 0;
};

// Complex arithmetic of precision A for the complex step: + - * / with each
// real operation rounded to the precision; the elementary functions
// computed exactly (GNU MPC at 256 bits, and MPFR from the parts where MPC
// has no such function: expm1, log1p, log2, log10, a fraction's power) and
// each part rounded once, to nearest, to the format of the precision's
// operations (extended for x87, whose registers hold its intermediates;
// the stored format for the others). abs(z) is z * sign(Re z), as usual
// for the complex step; log, sqrt and a non-integer power keep the real
// domain (Re z > 0, Re z >= 0) so that ln x fails for x <= 0 here as well;
// so do the other functions with a branch point on the real axis (asin,
// acos, acosh, atanh, log1p, log2, log10, cbrt and a fraction's power at
// 0). A fraction's power p/q takes the exact quotient, as the exact
// derivatives do. erf, erfc, gamma, lgamma, min and max have no complex
// form here: an expression with them fails every point of the complex
// step, with the function's name in `refused`.
template <typename A> struct ComplexMath
{
    using W = typename A::Work;
    using Value = Cx<A>;
    // The policy whose stored format is the format of A's operations.
    using PartFormat = std::conditional_t<std::is_same_v<A, X87Arith>, ExtendedArith, A>;
    static_assert(std::is_same_v<typename PartFormat::Store, W>,
                  "the parts of a complex value are rounded to the format of the operations");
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
        if constexpr (std::is_same_v<typename A::ComplexWide, __float128>)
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

    // An exact value with each part rounded once; a part beyond the
    // format's range (or a pole's infinity) is a fault.
    Value rounded(const ExactComplex &w)
    {
        return checked({correctlyRounded<PartFormat>(w.re), correctlyRounded<PartFormat>(w.im)});
    }
    Value exact(Op f, Value a)
    {
        return rounded(
            exactComplex(f, static_cast<__float128>(a.re), static_cast<__float128>(a.im)));
    }
    Value sin(Value a) { return exact(Op::Sin, a); }
    Value cos(Value a) { return exact(Op::Cos, a); }
    Value tan(Value a) { return exact(Op::Tan, a); }
    Value exp(Value a) { return exact(Op::Exp, a); }
    Value log(Value a)
    {
        if (!(a.re > 0))
            failed = true;
        return exact(Op::Log, a);
    }
    Value sqrt(Value a)
    {
        if (a.re < 0)
            failed = true;
        return exact(Op::Sqrt, a);
    }
    Value pow(Value a, Value b)
    {
        if (!(a.re > 0))
            failed = true;
        return rounded(exactComplexPow(static_cast<__float128>(a.re), static_cast<__float128>(a.im),
                                       static_cast<__float128>(b.re),
                                       static_cast<__float128>(b.im)));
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
    Value sinh(Value a) { return exact(Op::Sinh, a); }
    Value cosh(Value a) { return exact(Op::Cosh, a); }
    Value tanh(Value a) { return exact(Op::Tanh, a); }
    Value asinh(Value a) { return exact(Op::Asinh, a); }
    Value atan(Value a) { return exact(Op::Atan, a); }
    Value asin(Value a) { return inside(a.re > -1 && a.re < 1, exact(Op::Asin, a)); }
    Value acos(Value a) { return inside(a.re > -1 && a.re < 1, exact(Op::Acos, a)); }
    Value acosh(Value a) { return inside(a.re > 1, exact(Op::Acosh, a)); }
    Value atanh(Value a) { return inside(a.re > -1 && a.re < 1, exact(Op::Atanh, a)); }
    Value expm1(Value a) { return exact(Op::Expm1, a); }
    Value log1p(Value a) { return inside(a.re > -1, exact(Op::Log1p, a)); }
    Value log2(Value a) { return inside(a.re > 0, exact(Op::Log2, a)); }
    Value log10(Value a) { return inside(a.re > 0, exact(Op::Log10, a)); }
    // The real cube root's branch: z^(1/3) for Re z > 0, -(-z)^(1/3) for
    // Re z < 0.
    Value cbrt(Value a) { return powRational(a, 1, 3); }
    // a^(p/q), q odd, on the branch that is real on the real axis: a^(p/q)
    // for Re a > 0, (-1)^p (-a)^(p/q) for Re a < 0 (negation is exact, so
    // the parts are rounded once either way).
    Value powRational(Value a, int p, int q)
    {
        if (!(a.re < 0 || a.re > 0))
            failed = true;
        if (a.re < 0) {
            const Value power = rounded(exactComplexPowRational(
                -static_cast<__float128>(a.re), -static_cast<__float128>(a.im), p, q));
            return p % 2 != 0 ? neg(power) : power;
        }
        return rounded(exactComplexPowRational(static_cast<__float128>(a.re),
                                               static_cast<__float128>(a.im), p, q));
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
};
