#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "compute/MainWindowSine.h"

namespace {
// Bits of a Double, so that negative zero differs from zero.
std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}
} // namespace

TEST(MainWindowSine, ValuesToTheLastBit)
{
    struct Row
    {
        double x, f, g1, g2;
    } rows[] = {
        {0, 0, 1, -0.0}, // G2(0) is the sign change of +0
        {0.001, 0.0009999998333333417, 0.9999995000000417, -0.0009999998333333417},
        {-0.001, -0.0009999998333333417, 0.9999995000000417, 0.0009999998333333417},
        // The largest Double below 2 pi is not reduced.
        {6.283185307179586, -2.4492935982947064e-16, 1, 2.4492935982947064e-16},
        // One turn off: r = 10 - extended 2 pi, rounded to Double.
        {10, -0.5440211108893697, -0.8390715290764525, 0.5440211108893697},
        {-10, 0.5440211108893697, -0.8390715290764525, -0.5440211108893697},
        // The quotient has no fraction left: m equals x and r = 0.
        {1e20, 0, 1, -0.0},
        // The residue is beyond 2^63: sine and cosine give 0.
        {1e40, 0, 0, -0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(bits(F(row.x)), bits(row.f));
        EXPECT_EQ(bits(SinMod2Pi(row.x)), bits(row.f));
        EXPECT_EQ(bits(G1(row.x)), bits(row.g1));
        EXPECT_EQ(bits(CosMod2Pi(row.x)), bits(row.g1));
        EXPECT_EQ(bits(G2(row.x)), bits(row.g2));
    }
}

TEST(MainWindowSine, ReductionIsNotTheLibrarySineOfTheDouble)
{
    // The reduced argument is rounded to Double before the sine is taken,
    // which moves the last digit against sin and cos of 10 itself.
    EXPECT_EQ(std::sin(10.0), -0.5440211108893698);
    EXPECT_EQ(std::cos(10.0), -0.8390715290764524);
    EXPECT_NE(F(10), std::sin(10.0));
    EXPECT_NE(G1(10), std::cos(10.0));
}

TEST(MainWindowSine, OddAndEvenBitForBitOverTheWholeRange)
{
    // Arguments from subnormal to near the largest Double, with irregular
    // spacing so that they land anywhere within a turn.
    int zeros = 0;
    for (double x = 4.9e-324; x < 1e308; x *= 1.7320508075688772) {
        SCOPED_TRACE(x);
        const double f = F(x);
        if (f == 0) {
            // Far out the residue of an exact multiple (x - m = +0 for
            // either sign) or the out-of-range rule gives +0 for both x and
            // -x, so G2 is -0 on both sides.
            ++zeros;
            ASSERT_EQ(bits(f), bits(0.0));
            ASSERT_EQ(bits(F(-x)), bits(0.0));
        } else {
            ASSERT_EQ(bits(F(-x)), bits(-f));
        }
        ASSERT_EQ(bits(G1(-x)), bits(G1(x)));
        ASSERT_EQ(bits(G2(x)), bits(-f));
        ASSERT_EQ(bits(G2(-x)), bits(-F(-x)));
    }
    EXPECT_GT(zeros, 0); // the far-out rule was reached
}
