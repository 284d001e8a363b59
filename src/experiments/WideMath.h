#pragma once

#include <cmath>
#include <type_traits>

#include "experiments/Arithmetic.h"
#include "experiments/Tape.h"

// Real arithmetic of a function's values: each operation of the tape
// evaluator and of the built-in functions in long double or __float128,
// rounded to that type. A fault (domain, zero divisor, a value beyond the
// type's range) is recorded in `failed` and the evaluation carries on.

// The elementary functions of the wide real types.
inline long double wideSin(long double v)
{
    return std::sin(v);
}
inline long double wideCos(long double v)
{
    return std::cos(v);
}
inline long double wideTan(long double v)
{
    return std::tan(v);
}
inline long double wideExp(long double v)
{
    return std::exp(v);
}
inline long double wideLog(long double v)
{
    return std::log(v);
}
inline long double wideSqrt(long double v)
{
    return std::sqrt(v);
}
inline long double widePow(long double a, long double b)
{
    return std::pow(a, b);
}
inline long double wideFabs(long double v)
{
    return std::fabs(v);
}
inline __float128 wideSin(__float128 v)
{
    return sinq(v);
}
inline __float128 wideCos(__float128 v)
{
    return cosq(v);
}
inline __float128 wideTan(__float128 v)
{
    return tanq(v);
}
inline __float128 wideExp(__float128 v)
{
    return expq(v);
}
inline __float128 wideLog(__float128 v)
{
    return logq(v);
}
inline __float128 wideSqrt(__float128 v)
{
    return sqrtq(v);
}
inline __float128 widePow(__float128 a, __float128 b)
{
    return powq(a, b);
}
inline __float128 wideFabs(__float128 v)
{
    return fabsq(v);
}

// The functions beyond the classic ones, by their C names (gamma is tgamma):
// std:: for long double, libquadmath's for __float128.
inline long double wideAtan(long double v)
{
    return std::atan(v);
}
inline __float128 wideAtan(__float128 v)
{
    return atanq(v);
}
inline long double wideAsin(long double v)
{
    return std::asin(v);
}
inline __float128 wideAsin(__float128 v)
{
    return asinq(v);
}
inline long double wideAcos(long double v)
{
    return std::acos(v);
}
inline __float128 wideAcos(__float128 v)
{
    return acosq(v);
}
inline long double wideSinh(long double v)
{
    return std::sinh(v);
}
inline __float128 wideSinh(__float128 v)
{
    return sinhq(v);
}
inline long double wideCosh(long double v)
{
    return std::cosh(v);
}
inline __float128 wideCosh(__float128 v)
{
    return coshq(v);
}
inline long double wideTanh(long double v)
{
    return std::tanh(v);
}
inline __float128 wideTanh(__float128 v)
{
    return tanhq(v);
}
inline long double wideAsinh(long double v)
{
    return std::asinh(v);
}
inline __float128 wideAsinh(__float128 v)
{
    return asinhq(v);
}
inline long double wideAcosh(long double v)
{
    return std::acosh(v);
}
inline __float128 wideAcosh(__float128 v)
{
    return acoshq(v);
}
inline long double wideAtanh(long double v)
{
    return std::atanh(v);
}
inline __float128 wideAtanh(__float128 v)
{
    return atanhq(v);
}
inline long double wideExpm1(long double v)
{
    return std::expm1(v);
}
inline __float128 wideExpm1(__float128 v)
{
    return expm1q(v);
}
inline long double wideLog1p(long double v)
{
    return std::log1p(v);
}
inline __float128 wideLog1p(__float128 v)
{
    return log1pq(v);
}
inline long double wideLog2(long double v)
{
    return std::log2(v);
}
inline __float128 wideLog2(__float128 v)
{
    return log2q(v);
}
inline long double wideLog10(long double v)
{
    return std::log10(v);
}
inline __float128 wideLog10(__float128 v)
{
    return log10q(v);
}
inline long double wideCbrt(long double v)
{
    return std::cbrt(v);
}
inline __float128 wideCbrt(__float128 v)
{
    return cbrtq(v);
}
inline long double wideErf(long double v)
{
    return std::erf(v);
}
inline __float128 wideErf(__float128 v)
{
    return erfq(v);
}
inline long double wideErfc(long double v)
{
    return std::erfc(v);
}
inline __float128 wideErfc(__float128 v)
{
    return erfcq(v);
}
inline long double wideGamma(long double v)
{
    return std::tgamma(v);
}
inline __float128 wideGamma(__float128 v)
{
    return tgammaq(v);
}
// lgammal_r leaves the global signgam alone, which threads would share.
inline long double wideLgamma(long double v)
{
    int sign = 0;
    return lgammal_r(v, &sign);
}
inline __float128 wideLgamma(__float128 v)
{
    return lgammaq(v);
}
inline long double wideAtan2(long double y, long double x)
{
    return std::atan2(y, x);
}
inline __float128 wideAtan2(__float128 y, __float128 x)
{
    return atan2q(y, x);
}
inline long double wideHypot(long double a, long double b)
{
    return std::hypot(a, b);
}
inline __float128 wideHypot(__float128 a, __float128 b)
{
    return hypotq(a, b);
}

#if !__has_include(<quadmath.h>)
// The two binary128 functions of the grid rounding, beside Quad.h's.
extern "C" {
int ilogbq(__float128);
__float128 rintq(__float128);
}
#endif

inline int wideIlogb(long double v)
{
    return std::ilogb(v);
}
inline int wideIlogb(__float128 v)
{
    return ilogbq(v);
}
inline long double wideLdexp(long double v, int e)
{
    return std::ldexp(v, e);
}
inline __float128 wideLdexp(__float128 v, int e)
{
    return ldexpq(v, e);
}
inline long double wideRint(long double v)
{
    return std::nearbyint(v);
}
inline __float128 wideRint(__float128 v)
{
    return rintq(v);
}

// f rounded to the nearest multiple of s 2^floor(log2 |f|), ties to even:
// the digits of a solver that returns s-relative accuracy, e.g. 0.7 with
// s = 2^-4 gives 0.6875 (the grid 2^-5 between 0.5 and 1). 0 stays 0, and so
// does a value whose grid is below the type's range. s > 0.
template <typename T> T roundToRelativeGrid(T f, T s)
{
    if (f == 0 || !isFiniteValue(f))
        return f;
    const T grid = wideLdexp(s, wideIlogb(f));
    if (grid == 0)
        return f;
    return wideRint(f / grid) * grid;
}

// Real arithmetic in long double or __float128.
template <typename T> struct WideMath
{
    using Value = T;
    bool failed = false;
    // The point whose noise the noise terms draw.
    NoisePoint noisePoint;

    T checked(T v)
    {
        if (!isFiniteValue(v))
            failed = true;
        return v;
    }
    // A literal beyond T's range is read as infinity there: a fault.
    T constant(const TapeConstant &c)
    {
        if constexpr (std::is_same_v<T, long double>)
            return checked(c.extended);
        else
            return checked(c.quad);
    }
    T number(int n) const { return static_cast<T>(n); }
    T add(T a, T b) { return checked(a + b); }
    T sub(T a, T b) { return checked(a - b); }
    T mul(T a, T b) { return checked(a * b); }
    T div(T a, T b)
    {
        if (b == 0)
            failed = true;
        return checked(a / b);
    }
    T neg(T a) { return -a; }
    T pow(T a, T b) { return checked(widePow(a, b)); }
    T powInt(T a, int n)
    {
        if (a == 0 && n < 0)
            failed = true;
        return checked(widePow(a, static_cast<T>(n)));
    }
    T sin(T a) { return checked(wideSin(a)); }
    T cos(T a) { return checked(wideCos(a)); }
    T tan(T a) { return checked(wideTan(a)); }
    T exp(T a) { return checked(wideExp(a)); }
    T log(T a)
    {
        if (!(a > 0))
            failed = true;
        return checked(wideLog(a));
    }
    T sqrt(T a)
    {
        if (a < 0)
            failed = true;
        return checked(wideSqrt(a));
    }
    T abs(T a) { return wideFabs(a); }
    // a^(p/q), q odd: the real power, negative for a negative base and an
    // odd p. The exponent p/q is rounded to T as a^(p/q) typed with Pow
    // would have it.
    T powRational(T a, int p, int q)
    {
        const T e = static_cast<T>(p) / static_cast<T>(q);
        if (a == 0 && p < 0)
            failed = true;
        if (a < 0)
            return checked(p % 2 != 0 ? -widePow(-a, e) : widePow(-a, e));
        return checked(widePow(a, e));
    }
    // The functions' faults outside their domains and at their poles show
    // as a value that is not finite (NaN or infinity).
    T atan(T a) { return checked(wideAtan(a)); }
    T asin(T a) { return checked(wideAsin(a)); }
    T acos(T a) { return checked(wideAcos(a)); }
    T sinh(T a) { return checked(wideSinh(a)); }
    T cosh(T a) { return checked(wideCosh(a)); }
    T tanh(T a) { return checked(wideTanh(a)); }
    T asinh(T a) { return checked(wideAsinh(a)); }
    T acosh(T a) { return checked(wideAcosh(a)); }
    T atanh(T a) { return checked(wideAtanh(a)); }
    T expm1(T a) { return checked(wideExpm1(a)); }
    T log1p(T a) { return checked(wideLog1p(a)); }
    T log2(T a) { return checked(wideLog2(a)); }
    T log10(T a) { return checked(wideLog10(a)); }
    T cbrt(T a) { return checked(wideCbrt(a)); }
    T erf(T a) { return checked(wideErf(a)); }
    T erfc(T a) { return checked(wideErfc(a)); }
    T gamma(T a) { return checked(wideGamma(a)); }
    T lgamma(T a) { return checked(wideLgamma(a)); }
    T hypot(T a, T b) { return checked(wideHypot(a, b)); }
    T min(T a, T b) { return b < a ? b : a; }
    T max(T a, T b) { return a < b ? b : a; }
    T noise(T s, NoiseKind kind, int term)
    {
        return checked(s * static_cast<T>(noisePoint.deviate(kind, term)));
    }
    // A grid of no positive size is a fault.
    T roundRelative(T f, T s)
    {
        if (!(s > 0))
            failed = true;
        return checked(roundToRelativeGrid(f, s));
    }
};

// a^n for a whole n by repeated squaring in Math's own operations (each
// product rounded as Math rounds); a^-n = 1 / a^n.
template <typename Math>
typename Math::Value powerBySquaring(Math &m, const typename Math::Value &a, int n)
{
    typename Math::Value result = m.number(1);
    typename Math::Value base = a;
    for (unsigned k = static_cast<unsigned>(n < 0 ? -n : n); k != 0; k >>= 1) {
        if (k & 1)
            result = m.mul(result, base);
        if (k > 1)
            base = m.mul(base, base);
    }
    return n < 0 ? m.div(m.number(1), result) : result;
}
