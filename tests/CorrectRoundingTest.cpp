/*
 * Checks that a value held as a sum of two __float128 parts is rounded once, to nearest with ties
 * to even, in each arithmetic's format. A table runs each value through five arithmetics; single
 * checks after it cover overflow thresholds and extended precision.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "experiments/CorrectRounding.h"

namespace {
// Exact power of two in __float128; a double would lose 2^-1075 and 2^-1200, which lie below its
// least subnormal.
__float128 p2(int e)
{
    return ldexpq(1, e);
}

// Cases near the halfway points, where rounding hi alone, or rounding
// through a narrower type first, goes the wrong way.
TEST(CorrectRounding, HalfwayPointsFollowTheLowPart)
{
    struct Case
    {
        const char *what;
        ExactValue v;
        double binary64;
        float binary32;
        // A float holds each binary16 value exactly, so the comparison adds no rounding.
        float binary16;
    };
    const Case cases[] = {
        {"just above 1 + 2^-53", {1 + p2(-53), p2(-130)}, 1 + 0x1p-52, 1, 1},
        {"just below 1 + 2^-53", {1 + p2(-53), -p2(-130)}, 1, 1, 1},
        {"exactly 1 + 2^-53: ties to even", {1 + p2(-53), 0}, 1, 1, 1},
        {"just above 1 + 2^-24", {1 + p2(-24), p2(-130)}, 1 + 0x1p-24, 1 + 0x1p-23f, 1},
        {"just below 1 + 2^-11", {1 + p2(-11), -p2(-130)}, 1 + 0x1p-11, 1 + 0x1p-11f, 1},
        {"just above 1 + 2^-11", {1 + p2(-11), p2(-130)}, 1 + 0x1p-11, 1 + 0x1p-11f, 1 + 0x1p-10f},
        // Rounded to extended first this would be the halfway point itself.
        {"1 + 2^-11 + 2^-80", {1 + p2(-11) + p2(-80), 0}, 1 + 0x1p-11, 1 + 0x1p-11f, 1 + 0x1p-10f},
        {"half the least binary16 subnormal, and a little",
         {p2(-25), p2(-140)},
         0x1p-25,
         0x1p-25f,
         0x1p-24f},
        {"half the least binary16 subnormal", {p2(-25), 0}, 0x1p-25, 0x1p-25f, 0},
        {"binary16 overflow threshold", {-65520, 0}, -65520, -65520, -HUGE_VALF},
        {"just below it", {65520, -p2(-100)}, 65520, 65520, 65504},
        {"half the least binary64 subnormal, and a little",
         {p2(-1075), p2(-1200)},
         0x1p-1074,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(correctlyRounded<Binary64Arith>(c.v), c.binary64);
        // Same expectation as binary64: going through extended first would drop 2^-130 from the
        // first row and leave a tie, giving 1 instead of 1 + 2^-52.
        EXPECT_EQ(correctlyRounded<X87Arith>(c.v), c.binary64);
        EXPECT_EQ(correctlyRounded<Binary32Arith>(c.v), c.binary32);
        EXPECT_EQ(correctlyRounded<Binary16Arith>(c.v), c.binary16);
        // Each row's low part is under half a unit in hi's last place, so binary128 gives hi back.
        EXPECT_TRUE(correctlyRounded<Binary128Arith>(c.v) == c.v.hi);
    }
    // Midway between DBL_MAX, (2 - 2^-52) * 2^1023, and 2^1024: the low part's sign alone decides
    // between DBL_MAX and infinity.
    const __float128 doubleThreshold = ldexpq(2 - p2(-53), 1023);
    EXPECT_EQ(correctlyRounded<Binary64Arith>({doubleThreshold, -p2(900)}), DBL_MAX);
    EXPECT_EQ(correctlyRounded<Binary64Arith>({-doubleThreshold, p2(900)}), -DBL_MAX);
    EXPECT_EQ(correctlyRounded<Binary64Arith>({doubleThreshold, p2(900)}), HUGE_VAL);
    EXPECT_EQ(correctlyRounded<Binary32Arith>({ldexpq(2 - p2(-24), 127), -1}), FLT_MAX);
    EXPECT_EQ(correctlyRounded<ExtendedArith>({1 + p2(-64), p2(-130)}), 1 + 0x1p-63L);
    EXPECT_EQ(correctlyRounded<ExtendedArith>({1 + p2(-64), -p2(-130)}), 1.0L);
    // Spacing here is 2^-62, so both this and the next value are ties: 3 is even and stays, while
    // 3 + 2^-62 is odd and yields to 3 + 2^-61.
    EXPECT_EQ(correctlyRounded<ExtendedArith>({3 + p2(-63), 0}), 3.0L);
    EXPECT_EQ(correctlyRounded<ExtendedArith>({3 + p2(-62) + p2(-63), 0}), 3 + 0x1p-61L);
}
} // namespace
