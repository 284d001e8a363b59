#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "batch/BatchRun.h"
#include "display/SelectorPlot.h"
#include "display/StudyPlots.h"
#include "experiments/Experiment.h"
#include "experiments/Study.h"

// Every failed point says why, from a closed set; the counts that the
// selector table and the batch print include the points where f itself
// fails, and name their most common reason.
namespace {

Experiment experimentOf(const char *function, const char *formula, Precision precision,
                        bool relative = false)
{
    return {*TestFunction::parse(function), formulaByName(formula, 1), precision, relative};
}

std::string textOf(FailureReason reason)
{
    return std::string(failureReasonText(reason));
}

} // namespace

// Every reason has a text of its own.
TEST(FailureReasons, EachHasItsOwnText)
{
    for (std::size_t a = 0; a < kFailureReasonCount; ++a) {
        const std::string text = textOf(static_cast<FailureReason>(a));
        EXPECT_FALSE(text.empty()) << a;
        for (std::size_t b = 0; b < a; ++b)
            EXPECT_NE(text, textOf(static_cast<FailureReason>(b)));
    }
}

// One point: the function at x with mesh width h, formula and precision,
// and the reason it fails.
TEST(FailureReasons, OnePointSaysWhy)
{
    const struct
    {
        const char *function;
        double x, h;
        const char *formula;
        Precision precision;
        bool relative;
        FailureReason reason;
    } rows[] = {
        // The reference: ln is not defined at -1; abs has no f' at 0.
        {"ln", -1, 1E-3, "central", Precision::Binary64, false, FailureReason::OutsideDomain},
        {"abs(x)", 0, 1E-3, "central", Precision::Binary64, false, FailureReason::NoDerivative},
        // A stencil point outside ln's domain: x - h = -1.
        {"ln", 1, 2, "central", Precision::Binary64, false, FailureReason::OutsideDomain},
        // e^1000 fits the wide type but not binary64.
        {"exp(1000*x)", 1, 1E-3, "central", Precision::Binary64, false, FailureReason::FOverflows},
        // 1/(x - h) at x = h: a pole at the stencil point.
        {"1/x", 0.5, 0.5, "backward", Precision::Binary64, false, FailureReason::FNotFinite},
        // Both x + h and x - h round to x = 1E20.
        {"sin", 1E20, 1E-16, "central", Precision::Binary64, false, FailureReason::StepVanishes},
        {"sin", 1E20, 1E-16, "forward", Precision::Binary64, false, FailureReason::StepVanishes},
        // binary16's least subnormal is 6E-8.
        {"sin", 1, 1E-16, "central", Precision::Binary16, false, FailureReason::StepIsZero},
        // binary16 holds up to 65504.
        {"sin", 1E5, 1E-3, "central", Precision::Binary16, false, FailureReason::XBeyondRange},
        {"sin", 65000, 1000, "forward", Precision::Binary16, false,
         FailureReason::PointBeyondRange},
        {"sin(x) + 1e400", 1, 1E-3, "central", Precision::Binary64, false,
         FailureReason::NumberBeyondRange},
        // f'(0) = 0 of x^3: no relative error.
        {"cube", 0, 1E-3, "central", Precision::Binary64, true, FailureReason::ZeroDerivative},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " at " + std::to_string(row.x) + ", h " +
                     std::to_string(row.h) + ", " + row.formula + ", " +
                     std::string(precisionInfo(row.precision).name));
        const PointError point = pointError(
            experimentOf(row.function, row.formula, row.precision, row.relative), row.x, row.h);
        ASSERT_TRUE(point.failed);
        EXPECT_EQ(textOf(point.reason), textOf(row.reason));
    }
}

// Where x + h is a different number the difference is computed as before:
// the failure is the collapse of every stencil point, not a small h.
TEST(FailureReasons, AStepThatMovesXIsNoFailure)
{
    for (const double x : {1.0, 10.0})
        for (const char *formula : {"forward", "central", "five-point"}) {
            SCOPED_TRACE(std::string(formula) + " at " + std::to_string(x));
            const PointError point =
                pointError(experimentOf("sin", formula, Precision::Binary64), x, 4E-15);
            EXPECT_FALSE(point.failed);
        }
}

// Whole curves: the count of failed points and their most common reason.
TEST(FailureReasons, CurvesCountTheirReasons)
{
    // sin at 10 in binary64: ulp(10) = 1.8E-15, so x +- h round to x for
    // h below 8.9E-16, the first 24 of 400 widths from 1E-16 to 1 (a step
    // of 16/399 decades: log10 h < -15.05).
    {
        const Experiment e = experimentOf("sin", "central", Precision::Binary64);
        const StudyCurve curve = sweepOverH({e}, 10, meshWidths(1E-16, 1, 400))[0];
        EXPECT_EQ(curve.failures, 24);
        for (std::size_t k = 0; k < curve.points.size(); ++k) {
            EXPECT_EQ(curve.points[k].failed, k < 24) << k;
            if (curve.points[k].failed) {
                EXPECT_EQ(curve.points[k].reason, FailureReason::StepVanishes);
            }
        }
    }
    // exp(1000 x) on [0, 10] at 15 points, h = 1E-3: e^(1000 (x + h))
    // overflows binary64 from x = 0.71 on, every point but x = 0.
    {
        const Experiment e = experimentOf("exp(1000*x)", "central", Precision::Binary64);
        const StudyCurve curve = alongX({e}, 0, 10, 14, 1E-3)[0];
        EXPECT_EQ(curve.failures, 14);
        EXPECT_FALSE(curve.points[0].failed);
        for (std::size_t k = 1; k < curve.points.size(); ++k)
            EXPECT_EQ(curve.points[k].reason, FailureReason::FOverflows) << k;
    }
}

// The selector table counts every judged point, those where the sweep
// itself fails too, and names their most common reason.
TEST(FailureReasons, SelectorTableCountsWhereFFails)
{
    const StepSelector *fixed = stepSelectorByName("fixed");
    ASSERT_NE(fixed, nullptr);
    const std::vector<const StepSelector *> selectors = {fixed};
    const struct
    {
        const char *function;
        const char *failures;
    } rows[] = {
        // f overflows at every x but 0 (the judged sweep's h reach 1).
        {"exp(1000*x)", "14 of 15: f overflows"},
        // 1/0 is defined nowhere.
        {"1/0", "15 of 15: argument outside the domain"},
        {"sin", "0 of 15"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        const SelectorCurves curves =
            computeSelectorCurves(experimentOf(row.function, "central", Precision::Binary64), "f",
                                  "central, binary64", 0, 10, 14, selectors);
        const auto table = selectorTableRows(curves, '.');
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0][3], row.failures);
    }
}

// The read-out of a failed point names its reason.
TEST(FailureReasons, ReadoutNamesTheReason)
{
    Figure figure;
    figure.xTitle = "h";
    FigureCurve curve;
    curve.name = "central, binary64";
    curve.points = {{1E-3, 0, true, FailureReason::FOverflows}};
    figure.curves.push_back(curve);
    EXPECT_EQ(studyReadout(figure, 0, '.'), "h = 0.001: central, binary64 failed (f overflows)");
}

// The batch: one line per curve with failures on standard error, the data
// keeping "fail"; a study where no curve computed any value ends with 1.
TEST(FailureReasons, BatchReportsFailuresPerCurve)
{
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string err;
    } rows[] = {
        {{"--sweep-h", "10", "--function", "sin", "--formula", "central,five-point", "--precision",
          "binary64,binary128"},
         kExitDone,
         // Five-point's x +- 2h stay apart from x down to h = 4.4E-16.
         "central/binary64: 24 of 400 widths failed: x + h rounds to x\n"
         "five-point/binary64: 17 of 400 widths failed: x + h rounds to x\n"},
        {{"--along-x", "0", "10", "14", "--h", "1E-3", "--function", "exp(1000*x)", "--formula",
          "central", "--precision", "binary64"},
         kExitDone,
         "central/binary64: 14 of 15 points failed: f overflows\n"},
        {{"--sweep-h", "1", "--function", "exp(1000*x)", "--formula", "central,forward",
          "--precision", "binary64", "--h-points", "3"},
         kExitError,
         "central/binary64: 3 of 3 widths failed: f overflows\n"
         "forward/binary64: 3 of 3 widths failed: f overflows\n"
         "slopewise-batch: no curve computed any value\n"},
        {{"--sweep-h", "1", "--function", "1/0", "--summary"},
         kExitError,
         "central/x87: 400 of 400 widths failed: argument outside the domain\n"
         "slopewise-batch: no curve computed any value\n"},
        {{"--sweep-h", "1", "--function", "cos", "--formula", "central", "--precision", "binary64"},
         kExitDone,
         ""},
        // The selectors judged where the sweep fails at every x.
        {{"--selectors", "fixed", "--along-x", "0", "10", "4", "--function", "1/0", "--formula",
          "central", "--precision", "binary64", "--summary"},
         kExitError,
         "slopewise-batch: the sweep failed at every x: argument outside the domain\n"},
        {{"--selectors", "fixed", "--along-x", "0", "10", "4", "--function", "exp(1000*x)",
          "--formula", "central", "--precision", "binary64", "--summary"},
         kExitDone,
         ""},
    };
    for (const auto &row : rows) {
        std::string line;
        for (const std::string &arg : row.args)
            line += arg + ' ';
        SCOPED_TRACE(line);
        const inprocess::Outcome outcome = inprocess::runArgs(row.args);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.err, row.err);
        if (row.status == kExitError && row.args.back() != "--summary") {
            EXPECT_NE(outcome.out.find("\tfail\n"), std::string::npos);
        }
    }
}

// --summary ends each line with the count of failed widths.
TEST(FailureReasons, SummaryHasAFailuresColumn)
{
    const inprocess::Outcome outcome =
        inprocess::runArgs({"--sweep-h", "10", "--function", "sin", "--formula", "central",
                            "--precision", "binary64,binary128", "--summary"});
    ASSERT_EQ(outcome.status, kExitDone);
    const std::size_t split = outcome.out.find('\n');
    ASSERT_NE(split, std::string::npos);
    const std::string first = outcome.out.substr(0, split), second = outcome.out.substr(split + 1);
    EXPECT_TRUE(first.starts_with("central/binary64\t")) << first;
    EXPECT_TRUE(first.ends_with("\tno\t24")) << first;
    // binary128 holds 10 + 1E-16.
    EXPECT_TRUE(second.ends_with("\tno\t0\n")) << second;
}
