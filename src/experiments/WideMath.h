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

// Real arithmetic in long double or __float128.
template <typename T> struct WideMath
{
    using Value = T;
    bool failed = false;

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
