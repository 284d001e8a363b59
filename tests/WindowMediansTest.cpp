// The window medians of the robust best h against their definition: for
// each usable point, the median of the usable errors whose log10 h lies
// within the reach, found by sorting each window whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compute/CurveSummary.h"
#include "compute/Sweep.h"

namespace {
std::vector<double> sortedWindowMedians(const std::vector<CurvePoint> &curve, double halfDecades)
{
    const double reach = halfDecades * (1 + 1E-9);
    std::vector<double> levels(curve.size(), NAN);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i].failed)
            continue;
        std::vector<double> window;
        for (const CurvePoint &point : curve)
            if (!point.failed && std::fabs(std::log10(point.at) - std::log10(curve[i].at)) <= reach)
                window.push_back(point.error);
        std::sort(window.begin(), window.end());
        const std::size_t n = window.size();
        levels[i] = n % 2 ? window[n / 2] : window[n / 2 - 1] / 2 + window[n / 2] / 2;
    }
    return levels;
}

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// Curves of several widths and shapes: few points (windows of one), many
// points to a window, ties (errors from a handful of values), failures in
// runs and alone, an even count in most windows, errors near the largest
// Double (whose halves are added), and a curve that fails everywhere.
TEST(WindowMedians, EqualTheSortedWindowsBitForBit)
{
    std::mt19937_64 random(7);
    const struct
    {
        const char *what;
        int points;
        double halfDecades;
        int distinctErrors; // 0 for any error
        int failEvery;      // 0 for none
        double scale;
    } rows[] = {
        {"two points", 2, 0.1, 0, 0, 1},
        {"windows of one point", 17, 0.1, 0, 0, 1},
        {"a few points a window", 400, 0.1, 0, 5, 1E-10},
        {"wide windows", 3000, 0.5, 0, 0, 1},
        {"ties everywhere", 2000, 0.1, 4, 3, 1},
        {"failures in most places", 500, 0.2, 0, 2, 1},
        {"near the largest Double", 800, 0.1, 0, 0, 1E308},
        {"every point failed", 50, 0.1, 0, 1, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::uniform_real_distribution<double> any(0, 1);
        std::uniform_int_distribution<int> pick(1, std::max(row.distinctErrors, 1));
        std::vector<CurvePoint> curve;
        for (const double h : meshWidths(1E-16, 1, row.points)) {
            const double error = row.distinctErrors ? pick(random) : any(random);
            const bool failed = row.failEvery && int(curve.size()) % row.failEvery == 0;
            curve.push_back({h, error * row.scale, failed});
        }
        const std::vector<double> expected = sortedWindowMedians(curve, row.halfDecades);
        const std::vector<WideReal> levels = windowMedians(curve, row.halfDecades);
        ASSERT_EQ(levels.size(), expected.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            if (curve[i].failed)
                EXPECT_TRUE(levels[i] != levels[i]);
            else
                EXPECT_EQ(bits(levels[i]), bits(expected[i]));
        }
    }
}
} // namespace
