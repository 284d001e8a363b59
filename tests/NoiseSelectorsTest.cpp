#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "SelectorCases.h"
#include "batch/SelectorBatch.h"
#include "display/SelectorPlot.h"
#include "experiments/NoiseEstimate.h"
#include "experiments/SelectorStudy.h"
#include "experiments/StepSelectors.h"

// The step selectors with the noise measured at x in place of the unit
// roundoff, and Moré and Wild's step, on functions whose noise outgrows the
// rounding.
namespace {

// noisy-sin (sin x plus uniform noise of 1E-10) along [0.1, 6.2] at 201
// points, the selectors' summary.
std::vector<SelectorSummary> noisySinSummary(const char *formula,
                                             const std::vector<const StepSelector *> &selectors,
                                             const char *function = "noisy-sin")
{
    const Experiment e = experimentOf(function, formula);
    return summarizeSelectors(judgeSelectorsAlongX(e, 0.1, 6.2, 200, selectors), selectors);
}

} // namespace

// With noise of 1E-10 the unit roundoff's eps |f| underrates the error of f
// by five orders: the selectors that weigh it pick too small an h (or fail).
// The measured noise in its place at least halves each one's median ratio
// to the best error; where the unit roundoff fails at every point (no
// median), the measured noise answers at every point. The selectors that
// weigh the error level: Curtis-Reid, Dumontet-Vignes (central only),
// Gill-Murray-Saunders-Wright (forward only) and Mathur.
TEST(NoiseSelectors, MeasuredNoiseHalvesTheMedianRatioOnNoisySin)
{
    const struct
    {
        const char *selector;
        const char *formula;
    } rows[] = {
        {"curtis-reid", "central"},
        {"dumontet-vignes", "central"}, // fails at every x with eps
        {"mathur", "central"},
        {"curtis-reid", "forward"},
        {"gill-murray-saunders-wright", "forward"},
        {"mathur", "forward"},
    };
    // noisy-sin, and sin with uniform noise of deviation 1E-8.
    for (const char *function : {"noisy-sin", "sin(x) + unoise(1E-8)"})
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(function) + ": " + row.selector + " " + row.formula);
            const StepSelector &unit = selector(row.selector);
            ASSERT_EQ(unit.level, ErrorLevel::UnitRoundoff);
            const StepSelector *noise = noiseFormOf(unit);
            ASSERT_NE(noise, nullptr);
            const std::vector<SelectorSummary> table =
                noisySinSummary(row.formula, {&unit, noise}, function);
            const SelectorSummary &eps = table[0], &measured = table[1];
            ASSERT_EQ(measured.points, 201);
            // A few points may fail (Mathur finds no truncation range at some:
            // with noise of 1E-8 and the forward difference, at 36 of 201).
            const bool noisySin = std::string(function) == "noisy-sin";
            EXPECT_LE(measured.failures, measured.points / (noisySin ? 20 : 5));
            ASSERT_TRUE(std::isfinite(measured.medianRatio));
            if (std::isnan(eps.medianRatio))
                EXPECT_EQ(eps.failures, eps.points);
            else
                EXPECT_LE(measured.medianRatio, eps.medianRatio / 2)
                    << "eps " << eps.medianRatio << ", noise " << measured.medianRatio;
            // The estimate's evaluations come on top of the selector's own.
            EXPECT_GT(measured.meanEvaluations, kNoiseTablePoints);
        }
}

// Moré-Wild's median ratio is within a factor 10 of the best selector's
// (of every row and every measured-noise form that serves the formula).
TEST(NoiseSelectors, MoreWildNearTheBestOnNoisySin)
{
    std::vector<const StepSelector *> all;
    for (const auto table : {stepSelectors(), noiseAwareSelectors()})
        for (const StepSelector &row : table)
            all.push_back(&row);
    for (const char *formula : {"central", "forward"}) {
        SCOPED_TRACE(formula);
        const std::vector<SelectorSummary> table = noisySinSummary(formula, all);
        double best = std::numeric_limits<double>::infinity(), moreWild = 0;
        for (const SelectorSummary &line : table) {
            if (std::isfinite(line.medianRatio))
                best = std::min(best, line.medianRatio);
            if (line.selector->id == SelectorId::MoreWild) {
                EXPECT_EQ(line.failures, 0);
                moreWild = line.medianRatio;
            }
        }
        EXPECT_LE(moreWild, 10 * best) << "best " << best;
    }
}

// Moré-Wild's h is the paper's optimum for the measured noise s and the
// exact derivative its procedure estimates: 8^(1/4) sqrt(s / |f''|) for the
// forward difference, (3 s / |f'''|)^(1/3) for the central one, within the
// error of that estimate (a factor 1.25 on h). Its evaluations hold the
// estimate's.
TEST(NoiseSelectors, MoreWildTakesThePapersStep)
{
    const struct
    {
        const char *formula;
        double x;
        double derivative; // f'' (forward) or f''' (central) of sin at x
    } rows[] = {
        {"forward", 1, -std::sin(1.0)},   {"forward", 2, -std::sin(2.0)},
        {"forward", 4.5, -std::sin(4.5)}, {"central", 0.5, -std::cos(0.5)},
        {"central", 3, -std::cos(3.0)},   {"central", 6, -std::cos(6.0)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.formula) + " at " + std::to_string(row.x));
        const Experiment e = experimentOf("noisy-sin", row.formula);
        const NoiseEstimate estimate = estimateNoise(e, row.x);
        ASSERT_TRUE(estimate.noise);
        const double s = *estimate.noise;
        const double expected = std::string(row.formula) == "forward"
                                    ? std::pow(8.0, 0.25) * std::sqrt(s / std::fabs(row.derivative))
                                    : std::cbrt(3 * s / std::fabs(row.derivative));
        const StepChoice choice = selector("more-wild").choose(e, row.x);
        ASSERT_FALSE(choice.failed) << choice.failure;
        EXPECT_LT(std::fabs(std::log(choice.h / expected)), std::log(1.25))
            << "h " << choice.h << ", expected " << expected;
        EXPECT_GT(choice.evaluations, estimate.evaluations);
    }
}

// Where the noise estimate fails (a constant function: no noise in any
// difference) a selector that takes the measured noise fails with the
// estimate's reason and its evaluations; a formula it does not serve is
// refused first, without evaluations.
TEST(NoiseSelectors, FailWithTheEstimatesReason)
{
    const struct
    {
        const char *selector;
        const char *formula;
        bool served;
    } rows[] = {
        {"curtis-reid/noise", "central", true},
        {"dumontet-vignes/noise", "central", true},
        {"mathur/noise", "five-point", true},
        {"gill-murray-saunders-wright/noise", "forward", true},
        {"more-wild", "backward", true},
        {"more-wild", "five-point", false},
        {"gill-murray-saunders-wright/noise", "central", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.selector) + " " + row.formula);
        const Experiment e = experimentOf("1", row.formula);
        const NoiseEstimate estimate = estimateNoise(e, 0.5);
        ASSERT_EQ(estimate.verdict, NoiseVerdict::SpacingTooSmall);
        const StepChoice choice = selector(row.selector).choose(e, 0.5);
        EXPECT_TRUE(choice.failed);
        EXPECT_EQ(choice.h, 0);
        if (row.served) {
            EXPECT_EQ(choice.failure, noiseVerdictText(estimate.verdict));
            EXPECT_EQ(choice.evaluations, estimate.evaluations);
        } else {
            EXPECT_EQ(choice.failure, "not for this formula");
            EXPECT_EQ(choice.evaluations, 0);
        }
    }
}

// The measured-noise forms: one per row that weighs the unit roundoff, by
// name in the batch's list and its table's columns, in the row's colour,
// dashed in the plot beside the row's solid line.
TEST(NoiseSelectors, FormsBesideTheirRows)
{
    for (const StepSelector &row : stepSelectors()) {
        SCOPED_TRACE(std::string(row.name));
        const StepSelector *noise = noiseFormOf(row);
        EXPECT_EQ(noise != nullptr, row.level == ErrorLevel::UnitRoundoff);
        EXPECT_FALSE(isNoiseForm(row));
        if (!noise)
            continue;
        EXPECT_TRUE(isNoiseForm(*noise));
        EXPECT_EQ(noise->name, std::string(row.name) + "/noise");
        EXPECT_EQ(noise->caption, std::string(row.caption) + " (noise)");
        EXPECT_EQ(stepSelectorByName(noise->name), noise);
    }
    EXPECT_EQ(selector("more-wild").level, ErrorLevel::MeasuredNoise);

    const auto list = parseSelectorList("mathur,mathur/noise");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const Experiment e = experimentOf("noisy-sin", "central");
    const std::vector<SelectorPoint> points = judgeSelectorsAlongX(e, 1, 2, 1, *list);
    const std::string text = selectorAlongXText(points, *list);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "x\tbest_h\tbest_error\tmathur/h\tmathur/error\tmathur/evaluations\t"
              "mathur/noise/h\tmathur/noise/error\tmathur/noise/evaluations");

    const SelectorCurves curves =
        computeSelectorCurves(e, "sin x + noise", "f\u2032 central", 1, 2, 1, *list);
    const Figure figure = selectorFigure(curves, '.');
    ASSERT_EQ(figure.curves.size(), 2u);
    EXPECT_EQ(figure.curves[0].name, "Mathur");
    EXPECT_EQ(figure.curves[1].name, "Mathur (noise)");
    EXPECT_TRUE(figure.curves[0].style.colour == figure.curves[1].style.colour);
    EXPECT_TRUE(figure.curves[0].style.dash == kSolid);
    EXPECT_TRUE(figure.curves[1].style.dash == kDashed);
}
