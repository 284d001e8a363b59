#pragma once

#include <type_traits>

#include "experiments/Arithmetic.h"
#include "experiments/TestFunction.h"

// Correct rounding of numbers known to about 60 digits (ExactValue: hi +
// lo) to the stored format of a precision: to nearest, ties to even, with
// the format's subnormals and overflow to infinity. The function values of
// the experiments and the parts of the complex step's elementary functions
// are taken from exact values this way.

// hi + lo rounded to precision A's stored format once. hi is the exact
// value rounded to binary128 and |lo| at most half its last place, so the
// rounding of hi is the rounding of hi + lo unless hi lies exactly halfway
// between two neighbours of the format: lo then says which way. (Halfway
// points of every narrower format are binary128 numbers.)
template <typename A> typename A::Store correctlyRounded(const ExactValue &v)
{
    using Store = typename A::Store;
    const Store r = A::fromQuad(v.hi);
    if constexpr (std::is_same_v<Store, __float128>)
        return r;
    else {
        if (!isFiniteValue(r)) {
            // hi exactly on the overflow threshold (the least binary128
            // number that rounds to infinity, halfway between the largest
            // finite value and the next power of two) and the value just
            // below it: the largest finite value.
            if (finiteq(v.hi) && v.lo != 0 && (v.lo < 0) == (v.hi > 0)) {
                const Store below = A::fromQuad(nextafterq(v.hi, 0));
                if (isFiniteValue(below))
                    return below;
            }
            return r;
        }
        if (v.lo == 0)
            return r;
        const __float128 below = static_cast<__float128>(r);
        if (below == v.hi)
            return r;
        // The other neighbour: 2 hi - r, exact when hi is halfway.
        const Store other = A::fromQuad(v.hi + (v.hi - below));
        const __float128 beyond = static_cast<__float128>(other);
        if (other == r || below + beyond != 2 * v.hi)
            return r;
        return (v.lo > 0) == (beyond > below) ? other : r;
    }
}
