#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "SelectorCases.h"
#include "batch/SelectorBatch.h"
#include "experiments/SelectorStudy.h"
#include "experiments/StepSelectors.h"

namespace {

// eps = 2^-53 of binary64.
const double kEps = std::ldexp(1.0, -53);

// The optimum of truncation T h^p against round-off R / h^d, in closed form.
double optimum(double T, double R, int p, int d)
{
    return std::pow(d * R / (p * T), 1.0 / (p + d));
}

// Cases with a known answer. x^3 has f''' = 6 everywhere, so the central
// difference's truncation is exactly h^2 (T = 1) and its round-off
// eps * |x^3| (sum |w| = 1); the forward difference's truncation is
// 3x h (T = 3x) and its round-off 2 eps |x^3|. exp at 0: f = f'' = f''' = 1.
// Each selector aims at a known point of that model:
// - fixed: eps^(1/(p+d)) exactly;
// - model, Dumontet-Vignes, Gill-Murray-Saunders-Wright, Mathur: the
//   optimum h* (within the accuracy of their estimates of f''' or f'');
// - Curtis-Reid: truncation / round-off = 100, that is
//   h* (100 p / d)^(1/(p+d)), accepted anywhere in [10, 1000], a factor
//   10^(1/(p+d)) either way;
// - Stepleman-Winarsky: stops where the round-off of D overtakes its
//   truncation steps, near the optimum; the noise of the differences may
//   move that stop by two steps of its ratio-4 grid (a factor 16).
struct KnownCase
{
    const char *selector;
    const char *function;
    double x;
    const char *formula;
    double expectedH;
    double factor; // the chosen h lies within expectedH / factor ... expectedH * factor
};

const double kCubeCentral = optimum(1, kEps, 2, 1);
const double kExpCentral = optimum(1.0 / 6, kEps, 2, 1);
const double kCubeForward = optimum(3, 2 * kEps, 1, 1);
const double kExpForward = optimum(0.5, 2 * kEps, 1, 1);
// The engine's model counts the rounding of the arguments x + kh as well,
// eps * |x f'(x)| = 3 eps per moved point for x^3 at 1: R = 4 eps for the
// central difference, 5 eps for the forward one.
const double kCubeCentralModel = optimum(1, 4 * kEps, 2, 1);
const double kCubeForwardModel = optimum(3, 5 * kEps, 1, 1);

const KnownCase kKnownCases[] = {
    {"fixed", "cube", 1, "central", std::cbrt(kEps), 1.0000001},
    {"fixed", "exp", 0, "forward", std::sqrt(kEps), 1.0000001},
    {"fixed", "cube", 3, "central", 3 * std::cbrt(kEps), 1.0000001}, // max(1, |x|) scales
    {"model", "cube", 1, "central", kCubeCentralModel, 1.0000001},
    {"model", "exp", 0, "central", kExpCentral, 1.0000001},
    {"model", "cube", 1, "forward", kCubeForwardModel, 1.0000001},
    {"curtis-reid", "cube", 1, "central", kCubeCentral *std::cbrt(200.0), 2.2},
    {"curtis-reid", "exp", 0, "central", kExpCentral *std::cbrt(200.0), 2.2},
    {"curtis-reid", "cube", 1, "forward", kCubeForward * 10, 3.2},
    {"curtis-reid", "exp", 0, "forward", kExpForward * 10, 3.2},
    {"dumontet-vignes", "cube", 1, "central", kCubeCentral, 1.3},
    {"dumontet-vignes", "exp", 0, "central", kExpCentral, 1.3},
    {"stepleman-winarsky", "cube", 1, "central", kCubeCentral, 16},
    {"stepleman-winarsky", "exp", 0, "central", kExpCentral, 16},
    {"gill-murray-saunders-wright", "cube", 1, "forward", kCubeForward, 1.1},
    {"gill-murray-saunders-wright", "exp", 0, "forward", kExpForward, 1.1},
    {"gill-murray-saunders-wright", "exp", 0, "backward", kExpForward, 1.1},
    // Its search: f'' small against 1 + |f| makes the first h too small
    // (one step up), f'' large makes it too large (one step down). The
    // answer is still 2 sqrt(eps |f| / |f''|): sin at 0.01 has
    // |f''| = |f|, runge 1/(1+25x^2) at 0 has f = 1, f'' = -50.
    {"gill-murray-saunders-wright", "sin", 0.01, "forward", 2 * std::sqrt(kEps), 1.1},
    {"gill-murray-saunders-wright", "runge", 0, "forward", 2 * std::sqrt(kEps / 50), 1.1},
    {"mathur", "cube", 1, "central", kCubeCentral, 2},
    {"mathur", "exp", 0, "central", kExpCentral, 2},
    {"mathur", "exp", 0, "forward", kExpForward, 2},
};

TEST(StepSelectors, KnownAnswers)
{
    for (const KnownCase &c : kKnownCases) {
        SCOPED_TRACE(std::string(c.selector) + " " + c.function + " at " + std::to_string(c.x) +
                     " " + c.formula);
        const Experiment e = experimentOf(c.function, c.formula);
        const StepChoice choice = selector(c.selector).choose(e, c.x);
        ASSERT_FALSE(choice.failed) << choice.failure;
        EXPECT_GE(choice.h, c.expectedH / c.factor);
        EXPECT_LE(choice.h, c.expectedH * c.factor);
        const bool evaluates =
            std::string(c.selector) != "fixed" && std::string(c.selector) != "model";
        EXPECT_EQ(choice.evaluations > 0, evaluates) << choice.evaluations;
    }
}

// The documented failures: formulas a selector is not written for, and the
// points where its estimates break down.
struct FailureCase
{
    const char *selector;
    const char *function;
    double x;
    const char *formula;
    const char *failure;
    Precision precision = Precision::Binary64;
};

const FailureCase kFailureCases[] = {
    {"gill-murray-saunders-wright", "exp", 0, "central", "not for this formula"},
    {"dumontet-vignes", "exp", 0, "forward", "not for this formula"},
    {"curtis-reid", "exp", 0, "complex-step", "not for this formula"},
    {"stepleman-winarsky", "exp", 0, "complex-step", "not for this formula"},
    {"mathur", "exp", 0, "complex-step", "not for this formula"},
    // The complex step has no round-off floor, so no optimum.
    {"model", "exp", 0, "complex-step", "no optimum"},
    // f(x) = 0: no round-off level to balance against.
    {"dumontet-vignes", "sin", 0, "central", "f(x) = 0"},
    {"gill-murray-saunders-wright", "sin", 0, "forward", "f(x) = 0"},
    // f''' vanishes at pi/2: the truncation estimates fall as h^4, not h^2.
    {"mathur", "sin", std::numbers::pi / 2, "central", "no truncation range"},
    // The five-point formula is exact for a cubic: no truncation to find,
    // so Curtis-Reid's ratio stays below 10 and h grows out of range.
    {"curtis-reid", "cube", 1, "five-point", "out of range"},
    {"mathur", "cube", 1, "five-point", "no truncation range"},
    // binary16 leaves a cubic's central difference two halvings between
    // truncation and round-off, too few for Mathur's five slopes.
    {"mathur", "cube", 1, "central", "no truncation range", Precision::Binary16},
};

TEST(StepSelectors, DocumentedFailures)
{
    for (const FailureCase &c : kFailureCases) {
        SCOPED_TRACE(std::string(c.selector) + " " + c.function + " " + c.formula);
        const StepChoice choice =
            selector(c.selector).choose(experimentOf(c.function, c.formula, 1, c.precision), c.x);
        EXPECT_TRUE(choice.failed);
        EXPECT_EQ(choice.failure, c.failure);
        EXPECT_EQ(choice.h, 0);
    }
}

// The selectors follow the precision: from binary16 to binary128 the chosen
// h moves with eps^(1/3) as the central difference's optimum does.
TEST(StepSelectors, FollowThePrecision)
{
    for (const Precision precision :
         {Precision::Binary16, Precision::Binary32, Precision::Binary128}) {
        const double eps = precisionInfo(precision).eps;
        const double expected = optimum(1, eps, 2, 1); // cube at 1, as above
        for (const char *name : {"model", "dumontet-vignes", "mathur", "stepleman-winarsky"}) {
            if (precision == Precision::Binary16 && std::string(name) == "mathur")
                continue; // no truncation range there (DocumentedFailures)
            SCOPED_TRACE(std::string(name) + " " + std::string(precisionInfo(precision).name));
            const StepChoice choice =
                selector(name).choose(experimentOf("cube", "central", 1, precision), 1);
            ASSERT_FALSE(choice.failed) << choice.failure;
            EXPECT_GE(choice.h, expected / 16);
            EXPECT_LE(choice.h, expected * 16);
        }
    }
}

// At one x the study measures the sweep's valley and judges each selector
// against it: for x^3 at 1 the valley lies at the model's optimum and the
// model's own h achieves about the best error.
TEST(SelectorStudy, JudgesAgainstTheSweep)
{
    const Experiment e = experimentOf("cube", "central");
    const StepSelector *chosen[] = {&selector("model"), &selector("dumontet-vignes")};
    const SelectorPoint point = judgeSelectors(e, 1, chosen, selectorSweepWidths());
    ASSERT_FALSE(point.bestFailed);
    EXPECT_GE(point.bestH, kCubeCentral / 3);
    EXPECT_LE(point.bestH, kCubeCentral * 3);
    ASSERT_EQ(point.outcomes.size(), 2u);
    for (const SelectorOutcome &outcome : point.outcomes) {
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(outcome.error, pointError(e, 1, outcome.choice.h).error);
        EXPECT_EQ(outcome.ratio, static_cast<double>(outcome.error / point.bestError));
        EXPECT_LT(outcome.ratio, 3);
    }
}

// The summary over hand-made points: ratios 1..10 for one selector (median
// by nearest rank the 5th, the 90th percentile the 9th), a failure counted
// and left out of the ratios, evaluations averaged over every point, and a
// point whose sweep failed (f itself fails there) counted as a failure with
// the sweep's reason, the most common one here.
TEST(SelectorStudy, SummaryTable)
{
    const StepSelector *chosen[] = {&selector("mathur")};
    std::vector<SelectorPoint> points;
    for (int i = 1; i <= 11; ++i) {
        SelectorPoint point;
        SelectorOutcome outcome;
        outcome.ratio = 11 - i; // 10, 9, ..., 1, then the failure
        outcome.failed = i == 11;
        if (outcome.failed)
            outcome.failure = "no convergence";
        outcome.choice.evaluations = i;
        point.outcomes.push_back(outcome);
        points.push_back(point);
    }
    SelectorPoint sweepFailed;
    sweepFailed.bestFailed = true;
    sweepFailed.bestFailure = FailureReason::FOverflows;
    sweepFailed.outcomes.resize(1);
    sweepFailed.outcomes[0].choice.evaluations = 45;
    points.push_back(sweepFailed);
    points.push_back(sweepFailed);

    const std::vector<SelectorSummary> table = summarizeSelectors(points, chosen);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].medianRatio, 5);
    EXPECT_EQ(table[0].ratio90, 9);
    EXPECT_EQ(table[0].failures, 3);
    EXPECT_EQ(table[0].points, 13);
    EXPECT_EQ(table[0].commonFailure, "f overflows");
    EXPECT_EQ(table[0].meanEvaluations, 12); // (1 + ... + 11 + 2 * 45) / 13
    EXPECT_EQ(selectorSummaryText(table),
              "selector\tmedian_ratio\tratio_90\tfailures\tmean_evaluations\n"
              "mathur\t5\t9\t3\t12\n");

    // A selector that fails at every point has no ratio to give.
    std::vector<SelectorPoint> allFailed(2, sweepFailed);
    for (SelectorPoint &point : allFailed) {
        point.bestFailed = false;
        point.outcomes[0].failed = true;
    }
    EXPECT_EQ(selectorSummaryText(summarizeSelectors(allFailed, chosen)),
              "selector\tmedian_ratio\tratio_90\tfailures\tmean_evaluations\n"
              "mathur\tnone\tnone\t2\t45\n");
}

TEST(SelectorBatch, SelectorLists)
{
    const auto both = parseSelectorList("fixed,gill-murray-saunders-wright");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0]->name, "fixed");
    EXPECT_EQ((*both)[1]->name, "gill-murray-saunders-wright");
    for (const char *bad : {"fixed,newton", "", "fixed,"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseSelectorList(bad));
    }
    EXPECT_EQ(parseSelectorList("fixed,newton").error(), "Unknown selector 'newton'");
}

// The along-x table: its header, 17 significant digits, "fail" where the
// selector fails (its evaluations still written).
TEST(SelectorBatch, AlongXTable)
{
    const Experiment e = experimentOf("sin", "central");
    const StepSelector *chosen[] = {&selector("fixed"), &selector("dumontet-vignes")};
    const std::vector<SelectorPoint> points = judgeSelectorsAlongX(e, 0, 1, 1, chosen);
    const std::string text = selectorAlongXText(points, chosen);
    const std::string header =
        "x\tbest_h\tbest_error\tfixed/h\tfixed/error\tfixed/evaluations\t"
        "dumontet-vignes/h\tdumontet-vignes/error\tdumontet-vignes/evaluations\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // x = 0: sin 0 = 0, where Dumontet-Vignes fails after its one evaluation.
    std::vector<std::string> fields;
    std::size_t at = header.size();
    while (text[at] != '\n') {
        const std::size_t end = text.find_first_of("\t\n", at);
        fields.push_back(text.substr(at, end - at));
        at = text[end] == '\t' ? end + 1 : end;
    }
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[0], "0");
    EXPECT_EQ(std::strtod(fields[3].c_str(), nullptr), selector("fixed").choose(e, 0).h);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.17g", selector("fixed").choose(e, 0).h);
    EXPECT_EQ(fields[3], expected);
    EXPECT_EQ(fields[6], "fail");
    EXPECT_EQ(fields[7], "fail");
    EXPECT_EQ(fields[8], "1");
}

} // namespace
