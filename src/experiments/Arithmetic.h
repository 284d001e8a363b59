#pragma once

#include <cmath>

#include "experiments/EnumCount.h"
#include "experiments/Precision.h"
#include "experiments/Quad.h"

// The precisions' arithmetic: for each precision a policy with its stored
// type, the type its operations work in and the rounding after each
// operation. The "math" classes that evaluate a function over them are in
// WideMath.h (real values) and ComplexMath.h (the complex step).

// A value rounded to binary16 (11-bit significand, subnormals down to
// 2^-24, 65504 the largest finite value), to nearest with ties to even. The
// result is exact in float, which holds every binary16 value.
template <typename T> float roundToHalf(T v)
{
    if (!(v == v) || v == 0 || v - v != 0) // NaN, zero, infinity
        return static_cast<float>(v);
    const long double a = std::fabs(static_cast<long double>(v));
    int exponent = 0;
    std::frexp(a, &exponent);
    const int quantum = exponent - 11 < -24 ? -24 : exponent - 11;
    const long double r = std::ldexp(std::nearbyint(std::ldexp(a, -quantum)), quantum);
    const float magnitude = r > 65504 ? HUGE_VALF : static_cast<float>(r);
    return v < 0 ? -magnitude : magnitude;
}

// A binary128 value rounded to binary16 once, held in float. Computed in
// binary128 throughout: a detour through a narrower type would round twice.
inline float quadToHalf(__float128 v)
{
    if (!finiteq(v) || v == 0)
        return static_cast<float>(v);
    const __float128 a = fabsq(v);
    int exponent = 0;
    std::frexp(static_cast<long double>(a), &exponent);
    // The conversion to extended may have carried a up to the next power
    // of two: a lies in [2^(exponent-1), 2^exponent).
    if (ldexpq(1, exponent - 1) > a)
        --exponent;
    const int quantum = exponent - 11 < -24 ? -24 : exponent - 11;
    // Adding and taking away 2^112 rounds a number below 2^112 to a whole
    // number, ties to even.
    const __float128 shift = ldexpq(1, 112);
    const __float128 scaled = ldexpq(a, -quantum);
    const __float128 r = ldexpq((scaled + shift) - shift, quantum);
    const float magnitude = r > 65504 ? HUGE_VALF : static_cast<float>(r);
    return v < 0 ? -magnitude : magnitude;
}

// Precision policies: Store holds x, h, stencil points, function values and
// D; Work is the type of an operation, whose result round() takes to the
// precision; toStore rounds a wider value to the precision once.
// fromQuad rounds a binary128 value to the precision once (the correct
// rounding of exact values: CorrectRounding.h).
// Wide is the type the values of a function with noise terms are computed
// in, each operation rounded to it, before the value is stored: extended
// for binary16, binary32 and binary64 (an accurate value rounded to the
// precision once) and for x87 (whose operations are extended); the
// precision's own format for extended and binary128, so that their
// intermediates overflow and underflow as that format's do. (Every other
// function value is its exact value rounded once: Experiment.cpp.)
// ComplexWide is the real type of the complex step's elementary functions,
// whose parts are rounded to the precision.
struct Binary16Arith
{
    // binary16 values held in float (no compiler type needed): sums,
    // differences, products and quotients of half values computed in float
    // and rounded to half are correctly rounded (24 >= 2*11 + 2).
    using Store = float;
    using Work = float;
    using Wide = long double;
    using ComplexWide = long double;
    static Work round(Work v) { return roundToHalf(v); }
    template <typename T> static Store toStore(T v) { return roundToHalf(v); }
    static Store fromQuad(__float128 v) { return quadToHalf(v); }
};
struct Binary32Arith
{
    using Store = float;
    using Work = float;
    using Wide = long double;
    using ComplexWide = long double;
    static Work round(Work v) { return v; }
    template <typename T> static Store toStore(T v) { return static_cast<Store>(v); }
    static Store fromQuad(__float128 v) { return static_cast<Store>(v); }
};
struct Binary64Arith
{
    using Store = double;
    using Work = double;
    using Wide = long double;
    using ComplexWide = long double;
    static Work round(Work v) { return v; }
    template <typename T> static Store toStore(T v) { return static_cast<Store>(v); }
    static Store fromQuad(__float128 v) { return static_cast<Store>(v); }
};
struct X87Arith
{
    using Store = double;
    using Work = long double;
    using Wide = long double;
    using ComplexWide = long double;
    static Work round(Work v) { return v; }
    template <typename T> static Store toStore(T v) { return static_cast<Store>(v); }
    static Store fromQuad(__float128 v) { return static_cast<Store>(v); }
};
struct ExtendedArith
{
    using Store = long double;
    using Work = long double;
    using Wide = long double;
    using ComplexWide = __float128;
    static Work round(Work v) { return v; }
    template <typename T> static Store toStore(T v) { return static_cast<Store>(v); }
    static Store fromQuad(__float128 v) { return static_cast<Store>(v); }
};
struct Binary128Arith
{
    using Store = __float128;
    using Work = __float128;
    using Wide = __float128;
    using ComplexWide = __float128;
    static Work round(Work v) { return v; }
    template <typename T> static Store toStore(T v) { return static_cast<Store>(v); }
    static Store fromQuad(__float128 v) { return static_cast<Store>(v); }
};

// Finite-ness across the types (std::isfinite knows no __float128).
inline bool isFiniteValue(float v)
{
    return std::isfinite(v);
}
inline bool isFiniteValue(double v)
{
    return std::isfinite(v);
}
inline bool isFiniteValue(long double v)
{
    return std::isfinite(v);
}
inline bool isFiniteValue(__float128 v)
{
    return finiteq(v) != 0;
}

// Calls body(A{}) with the arithmetic policy of the precision.
template <typename Body> auto withArithmetic(Precision precision, Body &&body)
{
    switch (precision) {
    case Precision::Binary16:
        return body(Binary16Arith{});
    case Precision::Binary32:
        return body(Binary32Arith{});
    case Precision::Binary64:
        return body(Binary64Arith{});
    case Precision::X87:
        return body(X87Arith{});
    case Precision::Extended:
        return body(ExtendedArith{});
    case Precision::Binary128:
        return body(Binary128Arith{});
    }
    unnamedEnumValue("precision");
}
