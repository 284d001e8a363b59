// The best error of the central stencils of 3 to 15 points: the family for
// each derivative, the best error falling with the points while truncation
// limits it, the round-off floor, and each stencil's slope its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "compute/Sweep.h"
#include "experiments/OrderSweep.h"

namespace {
const std::vector<double> kWidths = meshWidths(1E-16, 1, 400);

std::vector<OrderSweepCurve> sweepSine(int derivative, std::vector<Precision> precisions)
{
    const auto curves =
        orderSweep(*TestFunction::parse("sin"), 1, derivative, precisions, kWidths, false, 2);
    EXPECT_TRUE(curves) << curves.error();
    return curves ? *curves : std::vector<OrderSweepCurve>{};
}

double bestAt(const OrderSweepCurve &curve, int points)
{
    for (const CurvePoint &point : curve.best)
        if (point.at == points) {
            EXPECT_FALSE(point.failed) << points << " points";
            return point.error;
        }
    ADD_FAILURE() << "no stencil of " << points << " points";
    return NAN;
}
} // namespace

// The fewest points are the least odd n above d; the order of a central
// stencil is even, n - 1 for odd d and n - 2 past n = d + 1 for even d.
TEST(OrderSweep, FamilyPerDerivative)
{
    const struct
    {
        int derivative, fewest, firstOrder;
        const char *firstOffsets;
    } rows[] = {{1, 3, 2, "-1,0,1"},           {2, 3, 2, "-1,0,1"},
                {3, 5, 2, "-2,-1,0,1,2"},      {4, 5, 2, "-2,-1,0,1,2"},
                {5, 7, 2, "-3,-2,-1,0,1,2,3"}, {6, 7, 2, "-3,-2,-1,0,1,2,3"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.derivative);
        const auto family = centralStencils(row.derivative);
        ASSERT_TRUE(family) << family.error();
        ASSERT_EQ(family->size(), std::size_t((15 - row.fewest) / 2 + 1));
        EXPECT_EQ(offsetsText(family->front()), row.firstOffsets);
        for (std::size_t k = 0; k < family->size(); ++k) {
            const OrderSweepStencil &stencil = (*family)[k];
            EXPECT_EQ(stencil.points, row.fewest + 2 * int(k));
            EXPECT_EQ(stencil.order, row.firstOrder + 2 * int(k));
            EXPECT_EQ(int(stencil.offsets.size()), stencil.points);
            ASSERT_NE(stencil.formula, nullptr);
            EXPECT_EQ(stencil.formula->derivative, row.derivative);
        }
        EXPECT_EQ(family->back().points, 15);
    }
}

TEST(OrderSweep, RefusesADerivativeNotOneToSix)
{
    for (const int d : {0, 7, -1}) {
        SCOPED_TRACE(d);
        const auto family = centralStencils(d);
        ASSERT_FALSE(family);
        EXPECT_EQ(family.error(), "derivative order " + std::to_string(d) + " is not 1 to 6");
        const auto curves =
            orderSweep(*TestFunction::parse("sin"), 1, d, {Precision::Binary64}, kWidths, false);
        ASSERT_FALSE(curves);
        EXPECT_EQ(curves.error(), family.error());
    }
}

// sin' at 1: in binary128 truncation limits every stencil up to 9 points,
// so each two more points lower the best error; in binary64 the round-off
// of f sets a floor that no stencil passes, and the points past 9 gain
// little.
TEST(OrderSweep, MorePointsHelpUntilRoundOffWins)
{
    const std::vector<OrderSweepCurve> curves =
        sweepSine(1, {Precision::Binary128, Precision::Binary64});
    ASSERT_EQ(curves.size(), 2u);
    const OrderSweepCurve &quad = curves[0], &dbl = curves[1];
    EXPECT_EQ(quad.precision, Precision::Binary128);
    ASSERT_EQ(quad.best.size(), 7u);
    for (int n = 5; n <= 9; n += 2)
        EXPECT_LT(bestAt(quad, n), bestAt(quad, n - 2) / 10) << n << " points";
    EXPECT_LT(bestAt(quad, 9), 1E-6 * bestAt(quad, 3));

    const double floor = precisionInfo(Precision::Binary64).eps * std::cos(1.0);
    double least = INFINITY;
    for (const CurvePoint &point : dbl.best) {
        ASSERT_FALSE(point.failed) << point.at;
        least = std::min(least, static_cast<double>(point.error));
        EXPECT_GT(point.error, floor / 100) << point.at << " points";
    }
    EXPECT_GE(bestAt(dbl, 15), least / 100);
    EXPECT_GT(bestAt(dbl, 15), bestAt(dbl, 9) / 100);
    EXPECT_GT(bestAt(dbl, 15), 1E10 * bestAt(quad, 15));
}

// Each stencil's slope over the truncation range is its order, in
// binary128 up to order 10 (11 points), for f' and f''.
TEST(OrderSweep, SlopeIsTheOrderInBinary128)
{
    for (const int d : {1, 2}) {
        SCOPED_TRACE(d);
        const std::vector<OrderSweepCurve> curves = sweepSine(d, {Precision::Binary128});
        const auto family = centralStencils(d);
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_TRUE(family);
        for (std::size_t s = 0; s < family->size(); ++s) {
            const OrderSweepStencil &stencil = (*family)[s];
            if (stencil.order > 10)
                continue;
            SCOPED_TRACE(stencil.points);
            ASSERT_TRUE(curves[0].slopes[s]);
            EXPECT_NEAR(curves[0].slopes[s]->slope, stencil.order, 0.1);
        }
    }
}

// The threads change nothing: the same cells on one thread as on three.
TEST(OrderSweep, SameOnOneThreadAsOnSeveral)
{
    const TestFunction sine = *TestFunction::parse("sin");
    const std::vector<Precision> precisions{Precision::Binary64, Precision::X87};
    const std::vector<double> widths = meshWidths(1E-12, 1E-1, 60);
    const auto one = orderSweep(sine, 0.5, 2, precisions, widths, true, 1);
    const auto three = orderSweep(sine, 0.5, 2, precisions, widths, true, 3);
    ASSERT_TRUE(one && three);
    for (std::size_t c = 0; c < one->size(); ++c)
        for (std::size_t s = 0; s < (*one)[c].best.size(); ++s) {
            EXPECT_EQ((*one)[c].best[s].error, (*three)[c].best[s].error);
            EXPECT_EQ((*one)[c].best[s].failed, (*three)[c].best[s].failed);
        }
}
