// The noise of computed values measured from a difference table: within a
// factor 2 of the true standard deviation over ten decades, the table's
// verdicts where its spacing is wrong, and the engine's functions measured
// in their precision.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "experiments/NoiseEstimate.h"
#include "experiments/TestFunctionImpl.h"

namespace {
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Noise of standard deviation 1 that depends only on the point: uniform on
// [-sqrt 3, sqrt 3], or normal by Box and Muller from two uniform numbers.
double unitNoise(double point, bool normal)
{
    const long double u = noiseOfBits(bitsOf(point)); // in [-1, 1]
    if (!normal)
        return double(std::sqrt(3.0L) * u);
    const long double v = noiseOfBits(bitsOf(point) ^ 0x5DEECE66Dull);
    const long double r = std::sqrt(-2 * std::log(std::max(0.5L * (u + 1), 1E-300L)));
    return double(r * std::cos(3.14159265358979323846L * (v + 1)));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

// sin x plus noise of deviation s, uniform or normal, at 20 x: the median
// estimate is within a factor 2 of s from 1E-14 to 1E-4, every estimate is
// found, and each costs the evaluations of its tables.
TEST(NoiseEstimate, WithinAFactorTwoOfTheNoise)
{
    for (const bool normal : {false, true})
        for (int decade = -14; decade <= -4; ++decade) {
            const double s = std::pow(10.0, decade);
            SCOPED_TRACE((normal ? "normal, s = " : "uniform, s = ") + std::to_string(s));
            std::vector<double> ratios;
            for (int i = 0; i < 20; ++i) {
                const double x = 0.1 + 0.3 * i;
                const NoiseEstimate estimate = estimateNoiseOf(
                    [&](double delta, int k) -> std::optional<__float128> {
                        const double point = x + k * delta;
                        return __float128(std::sin(point)) +
                               __float128(s * unitNoise(point, normal));
                    },
                    x);
                ASSERT_EQ(estimate.verdict, NoiseVerdict::Detected) << "x = " << x;
                EXPECT_EQ(estimate.evaluations % kNoiseTablePoints, 0);
                ratios.push_back(*estimate.noise / s);
            }
            EXPECT_GT(median(ratios), 0.5);
            EXPECT_LT(median(ratios), 2.0);
        }
}

// The table's verdicts: equal values (points too close), values that differ
// in their first digit or follow a smooth curve without noise (too far
// apart), and noise found.
TEST(NoiseEstimate, TheTableSaysWhenTheSpacingIsWrong)
{
    struct Row
    {
        const char *what;
        std::vector<__float128> values;
        NoiseVerdict verdict;
    };
    std::vector<__float128> smooth, far, noisy;
    for (int k = -3; k <= 3; ++k) {
        smooth.push_back(1 + __float128(k * k) / 1024); // exact: no rounding noise
        far.push_back(std::sin(1.0 + k));
        noisy.push_back(1 + 1E-9 * unitNoise(1.0 + k, false));
    }
    const Row rows[] = {
        {"equal values", std::vector<__float128>(7, 0.25), NoiseVerdict::SpacingTooSmall},
        {"zeros", std::vector<__float128>(7, 0), NoiseVerdict::SpacingTooSmall},
        {"x^2 without noise", smooth, NoiseVerdict::SpacingTooLarge},
        {"sin x at spacing 1", far, NoiseVerdict::SpacingTooLarge},
        {"noise of 1E-9", noisy, NoiseVerdict::Detected},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const NoiseTable table = differenceTableNoise(row.values);
        EXPECT_EQ(table.verdict, row.verdict);
        EXPECT_EQ(table.noise > 0, row.verdict == NoiseVerdict::Detected);
        EXPECT_EQ(noiseVerdictText(row.verdict).empty(), row.verdict == NoiseVerdict::Detected);
    }
}

// The engine's functions in their precision: noisy-sin's noise (uniform of
// amplitude 1E-10, deviation 1E-10/sqrt 3) in binary64; sin's own rounding
// in binary32 (about half an ulp of |sin x| / sqrt 3 at most, so within
// 2^-24 |sin x| and above 0); ln below 0 fails with its reason.
TEST(NoiseEstimate, FunctionsInTheirPrecision)
{
    const Experiment noisy{*TestFunction::parse("noisy-sin"), formulaByName("central", 1),
                           Precision::Binary64, false};
    std::vector<double> ratios;
    for (int i = 0; i < 20; ++i) {
        const NoiseEstimate estimate = estimateNoise(noisy, 0.1 + 0.3 * i);
        ASSERT_EQ(estimate.verdict, NoiseVerdict::Detected);
        ratios.push_back(*estimate.noise / (1E-10 / std::sqrt(3.0)));
    }
    EXPECT_GT(median(ratios), 0.5);
    EXPECT_LT(median(ratios), 2.0);

    const Experiment single{*TestFunction::parse("sin"), formulaByName("central", 1),
                            Precision::Binary32, false};
    const NoiseEstimate rounding = estimateNoise(single, 1);
    ASSERT_EQ(rounding.verdict, NoiseVerdict::Detected);
    EXPECT_GT(*rounding.noise, 0);
    EXPECT_LT(*rounding.noise, std::ldexp(std::sin(1.0), -24));
    EXPECT_EQ(float(rounding.spacing), rounding.spacing);

    const Experiment ln{*TestFunction::parse("ln"), formulaByName("central", 1),
                        Precision::Binary64, false};
    const NoiseEstimate outside = estimateNoise(ln, -1);
    EXPECT_EQ(outside.verdict, NoiseVerdict::FunctionFailed);
    EXPECT_FALSE(outside.noise);
    EXPECT_GE(outside.evaluations, 1);
}
