#pragma once

#include <limits>
#include <type_traits>

#include "experiments/Arithmetic.h"
#include "experiments/TestFunction.h"

// Correct rounding of numbers known to about 60 digits (ExactValue: hi +
// lo) to the stored format of a precision: to nearest, ties to even, with
// the format's subnormals and overflow to infinity. The function values of
// the experiments and the parts of the complex step's elementary functions
// are taken from exact values this way.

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

// A binary128 value rounded to precision A's stored format once.
template <typename A> typename A::Store quadToStore(__float128 v)
{
    if constexpr (std::is_same_v<A, Binary16Arith>)
        return quadToHalf(v);
    else
        return static_cast<typename A::Store>(v);
}

// The largest finite value of precision A's stored format.
template <typename A> typename A::Store largestFinite()
{
    if constexpr (std::is_same_v<A, Binary16Arith>)
        return 65504;
    else
        return std::numeric_limits<typename A::Store>::max();
}

// hi + lo rounded to precision A's stored format once. hi is the exact
// value rounded to binary128 and |lo| at most half its last place, so the
// rounding of hi is the rounding of hi + lo unless hi lies exactly halfway
// between two neighbours of the format: lo then says which way. (Halfway
// points of every narrower format are binary128 numbers.)
template <typename A> typename A::Store correctlyRounded(const ExactValue &v)
{
    using Store = typename A::Store;
    const Store r = quadToStore<A>(v.hi);
    if constexpr (std::is_same_v<Store, __float128>)
        return r;
    else {
        if (!isFiniteValue(r)) {
            // Exactly on the overflow threshold (halfway between the largest
            // finite value and the next power of two) and just below it.
            const Store largest = largestFinite<A>();
            using Limits = std::numeric_limits<Store>;
            const int halfLastPlace =
                std::is_same_v<A, Binary16Arith> ? 4 : Limits::max_exponent - Limits::digits - 1;
            const __float128 threshold =
                static_cast<__float128>(largest) + ldexpq(1, halfLastPlace);
            if (finiteq(v.hi) && fabsq(v.hi) == threshold && v.lo != 0 && (v.lo < 0) == (v.hi > 0))
                return v.hi > 0 ? largest : -largest;
            return r;
        }
        if (v.lo == 0)
            return r;
        const __float128 below = static_cast<__float128>(r);
        if (below == v.hi)
            return r;
        // The other neighbour: 2 hi - r, exact when hi is halfway.
        const Store other = quadToStore<A>(v.hi + (v.hi - below));
        const __float128 beyond = static_cast<__float128>(other);
        if (other == r || below + beyond != 2 * v.hi)
            return r;
        return (v.lo > 0) == (beyond > below) ? other : r;
    }
}
