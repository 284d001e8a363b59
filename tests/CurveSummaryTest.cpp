#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "compute/CurveSummary.h"
#include "compute/Sweep.h"
#include "experiments/Study.h"

namespace {
// A model curve over the given widths: c h^p + r / h^q.
std::vector<CurvePoint> valley(const std::vector<double> &widths, double c, double p, double r,
                               double q)
{
    std::vector<CurvePoint> curve;
    for (double h : widths)
        curve.push_back({h, c * std::pow(h, p) + r / std::pow(h, q), false});
    return curve;
}

int indexOf(const std::vector<double> &widths, double h)
{
    for (std::size_t k = 0; k < widths.size(); ++k)
        if (widths[k] == h)
            return int(k);
    return -1;
}
} // namespace

// A sample far below its neighbours (a lucky cancellation) does not win:
// the best h is the valley's, whatever the lucky sample's place and depth.
TEST(CurveSummary, OneLuckySampleDoesNotWin)
{
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    struct Row
    {
        const char *what;
        int lucky;     // index of the lucky sample
        double factor; // its error times this
        bool failNext; // its neighbour failed
    };
    const Row rows[] = {
        {"lucky sample two decades left of the valley", 150, 1E-3, false},
        {"lucky sample of error zero", 160, 0, false},
        {"lucky sample next to a failed point", 140, 1E-4, true},
        {"lucky sample at the first width", 0, 0, false},
    };
    const std::vector<CurvePoint> clean = valley(widths, 1, 2, 1E-16, 1);
    const RobustBest cleanBest = robustBestH(clean);
    ASSERT_GE(cleanBest.index, 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<CurvePoint> curve = clean;
        curve[std::size_t(row.lucky)].error *= row.factor;
        if (row.failNext)
            curve[std::size_t(row.lucky) + 1].failed = true;
        const RobustBest best = robustBestH(curve);
        EXPECT_EQ(best.index, cleanBest.index);
        EXPECT_EQ(best.error, curve[std::size_t(best.index)].error);
        EXPECT_NE(best.h, widths[std::size_t(row.lucky)]);
    }
    // The model valley's h, (r / (2 c))^(1/3) for p = 2, q = 1, within the
    // window's half width (the valley is not symmetric in log h, so the
    // medians' minimum sits a little beside it).
    const double valleyH = std::cbrt(1E-16 / 2);
    EXPECT_LE(std::fabs(std::log10(cleanBest.h / valleyH)), 0.1);
}

// The window is +-0.1 decade: with widths 0.04 decade apart it holds five
// points inside the grid, three at its ends; the median of an even count is
// the mean of the middle two; equal medians go to the smaller h; failed
// points are neither candidates nor part of a window; none usable: -1.
TEST(CurveSummary, WindowMedianAndTies)
{
    const std::vector<double> widths = meshWidths(1E-16, 1, 401); // 0.04 decade apart
    std::vector<CurvePoint> flat;
    for (double h : widths)
        flat.push_back({h, 1, false});
    // Three deep samples: the windows of points 200 to 202 (two points on
    // either side) hold three of them, and their median is 0.5; those three
    // tie, and the smallest h wins.
    std::vector<CurvePoint> curve = flat;
    curve[200].error = 0.5;
    curve[201].error = 0.25;
    curve[202].error = 0.5;
    RobustBest best = robustBestH(curve);
    EXPECT_EQ(best.index, 200);
    EXPECT_EQ(best.median, 0.5);

    // Flat curve: every median ties, the smallest h wins.
    best = robustBestH(flat);
    EXPECT_EQ(best.index, 0);

    // The first point's window at the grid's end holds points 0..2; with
    // point 1 failed its median is the mean of points 0 and 2.
    curve = flat;
    curve[0].error = 0.2;
    curve[1].failed = true;
    curve[2].error = 0.4;
    best = robustBestH(curve);
    EXPECT_EQ(best.index, 0);
    EXPECT_DOUBLE_EQ(best.median, 0.3);

    for (CurvePoint &point : curve)
        point.failed = true;
    EXPECT_EQ(robustBestH(curve).index, -1);
}

// The window's ends on a grid whose step divides 0.1 decade exactly: a
// step of 0.05 decade keeps two points on either side.
TEST(CurveSummary, WindowKeepsPointsAtItsEdge)
{
    const std::vector<double> widths = meshWidths(1E-10, 1, 201); // 0.05 decade apart
    std::vector<CurvePoint> curve;
    for (double h : widths)
        curve.push_back({h, 1, false});
    // Low samples at 95, 98 and 99: only point 97's window 95..99 holds
    // all three, and only because it keeps both of its end points.
    for (int k : {95, 98, 99})
        curve[std::size_t(k)].error = 0.1;
    const RobustBest best = robustBestH(curve);
    EXPECT_EQ(best.index, 97);
    EXPECT_EQ(best.median, 0.1);
}

// The fitted slope is the power of the curve, over the range given only:
// points outside it, failed points and zero errors are left out.
TEST(CurveSummary, SlopeOfAPowerLaw)
{
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    struct Row
    {
        double p, hLow, hHigh;
    };
    const Row rows[] = {{1, 1E-6, 0.1}, {2, 1E-4, 0.1}, {4, 1E-3, 0.1}, {6, 1E-2, 0.1}};
    for (const Row &row : rows) {
        SCOPED_TRACE("p = " + std::to_string(row.p));
        // Round-off branch r / h that dominates below hLow only.
        const double r = std::pow(row.hLow, row.p + 1) / 1E3;
        std::vector<CurvePoint> curve = valley(widths, 3, row.p, r, 1);
        curve[std::size_t(indexOf(widths, 1E-16))].failed = true;
        curve.back().error = 0; // at h = 1, outside the range anyway
        curve[380].error = 0;   // inside: a zero has no logarithm
        const std::optional<SlopeFit> fit = fitSlope(curve, row.hLow, row.hHigh);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->slope, row.p, 0.01);
        int inRange = 0;
        for (const CurvePoint &point : curve)
            inRange += point.at >= row.hLow && point.at <= row.hHigh && point.error > 0;
        EXPECT_EQ(fit->points, inRange);
    }
    // Fewer than three points in the range: no slope.
    EXPECT_FALSE(fitSlope(valley(widths, 1, 2, 0, 1), 0.2, 0.21));
}

// The window's own curve at x = 1.02 (sin, x87 arithmetic, central
// difference): its smallest sample sits in the round-off noise a decade
// left of the valley; the robust best h lands in the valley, near 8E-6.
TEST(CurveSummary, RobustBestHOfTheWindowsCurveAtX102)
{
    const ModelledSweep sweep =
        mainWindowSweep(1.02, meshWidths(kSweepFrom, kSweepTo, kSweepPoints));
    const std::vector<CurvePoint> &curve = sweep.curves.at(0).points;
    const RobustBest best = robustBestH(curve);
    ASSERT_GE(best.index, 0);
    // The plain minimum is a lucky sample well left of the valley.
    EXPECT_LT(smallestError(curve).h, 2E-6);
    EXPECT_GT(best.h, 4E-6);
    EXPECT_LT(best.h, 1.6E-5);
    // The valley of the models: h* = (3 eps |sin x| / |cos x|)^(1/3), the
    // values stored as Doubles (eps = 2^-53).
    const double modelH = std::cbrt(3 * 0x1p-53 * std::fabs(std::sin(1.02)) / std::cos(1.02));
    EXPECT_LT(std::fabs(std::log10(best.h / modelH)), 0.5);
}
