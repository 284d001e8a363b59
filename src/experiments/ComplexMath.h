#pragma once

#include <complex>
#include <type_traits>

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
// so that ln x fails for x <= 0 here as well.
template <typename A> struct ComplexMath
{
    using W = typename A::Work;
    using Value = Cx<A>;
    static constexpr bool kQuad = std::is_same_v<typename A::ComplexWide, __float128>;
    bool failed = false;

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
};
