// The best h against the noise level: its slope where the noise dominates
// is the one the balance of truncation and noise predicts, 1/(p + d).
#include <gtest/gtest.h>

#include <cmath>

#include "compute/Sweep.h"
#include "experiments/NoiseSweep.h"

namespace {
Experiment experiment(const char *function, const char *formula, Precision precision,
                      unsigned seed = 0)
{
    return {TestFunction::parse(function)->withSeed(seed), formulaByName(formula, 1), precision,
            false};
}
} // namespace

// Forward f' of sin at x = 1 in binary64 over s from 1E-12 to 1E-4 (13
// levels): slope 1/2; central f': 1/3; each within 0.05, for both kinds
// of noise and two seeds.
TEST(NoiseSweep, SlopeIsOneOverPPlusD)
{
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    const std::vector<double> levels = meshWidths(1E-12, 1E-4, 13);
    for (const NoiseKind kind : {NoiseKind::Uniform, NoiseKind::Normal})
        for (const unsigned seed : {0u, 9u}) {
            SCOPED_TRACE(std::string(noiseKindName(kind)) + " seed " + std::to_string(seed));
            const std::vector<Experiment> experiments{
                experiment("sin", "forward", Precision::Binary64, seed),
                experiment("sin", "central", Precision::Binary64, seed)};
            const auto curves = noiseSweep(experiments, 1, widths, levels, kind, 2);
            ASSERT_EQ(curves.size(), 2u);
            const double expected[] = {0.5, 1.0 / 3};
            for (std::size_t c = 0; c < 2; ++c) {
                SCOPED_TRACE(c);
                ASSERT_TRUE(curves[c].slope);
                EXPECT_NEAR(curves[c].slope->slope, expected[c], 0.05);
                EXPECT_EQ(curves[c].slope->points, 13); // all well above eps |sin 1|
                ASSERT_TRUE(curves[c].expected);
                EXPECT_DOUBLE_EQ(*curves[c].expected, expected[c]);
                ASSERT_EQ(curves[c].best.size(), levels.size());
                // The best h grows with the noise.
                EXPECT_GT(curves[c].best.back().error, 100 * curves[c].best.front().error);
            }
        }
}

// Levels below the precision's own rounding are left out of the fit: in
// binary32 (eps 6E-8) noise of 1E-12 is drowned by the rounding of sin.
TEST(NoiseSweep, FitsOnlyWhereTheNoiseDominates)
{
    const std::vector<double> levels = meshWidths(1E-12, 1E-2, 11);
    const auto curves = noiseSweep({experiment("sin", "forward", Precision::Binary32)}, 1,
                                   meshWidths(1E-10, 1, 200), levels, NoiseKind::Uniform);
    ASSERT_EQ(curves.size(), 1u);
    const double floor = kNoiseDominates * precisionInfo(Precision::Binary32).eps * std::sin(1.0);
    EXPECT_GE(curves[0].fitFrom, floor);
    EXPECT_LT(curves[0].fitFrom, 10 * floor);
}

// The same call on one thread and on several gives the same bits, and a
// seed gives its own realisation.
TEST(NoiseSweep, ThreadsDoNotChangeTheResult)
{
    const std::vector<Experiment> experiments{
        experiment("exp(x)*x^2", "forward", Precision::Binary64, 3)};
    const std::vector<double> widths = meshWidths(1E-12, 1, 120);
    const std::vector<double> levels = meshWidths(1E-10, 1E-4, 7);
    const auto one = noiseSweep(experiments, 0.5, widths, levels, NoiseKind::Normal, 1);
    const auto many = noiseSweep(experiments, 0.5, widths, levels, NoiseKind::Normal, 4);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        EXPECT_EQ(one[0].best[k].error, many[0].best[k].error) << k;
        EXPECT_EQ(one[0].best[k].at, levels[k]);
    }
}

// The noise kinds' names read back; f + noise keeps f's seed and its exact
// derivatives (the smooth part is the reference), and takes a built-in
// row by its expression.
TEST(NoiseSweep, KindsAndNoisyFunctions)
{
    for (const NoiseKind kind : {NoiseKind::Uniform, NoiseKind::Normal}) {
        SCOPED_TRACE(std::string(noiseKindName(kind)));
        EXPECT_EQ(noiseKindByName(noiseKindName(kind)), kind);
        const TestFunction smooth = TestFunction::parse("cube")->withSeed(5);
        const auto noisy = withNoise(smooth, kind, 1E-8);
        ASSERT_TRUE(noisy) << noisy.error().message;
        EXPECT_EQ(noisy->seed(), 5u);
        EXPECT_EQ(noisy->exactDerivatives(0.7, 2), smooth.exactDerivatives(0.7, 2));
        EXPECT_NE(noisy->name().find(std::string(noiseKindTerm(kind)) + "(1e-08)"),
                  std::string::npos)
            << noisy->name();
    }
    EXPECT_FALSE(noiseKindByName("pink"));
    EXPECT_EQ(noiseKindNames(), "normal, uniform");
}
