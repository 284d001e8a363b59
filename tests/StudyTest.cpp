#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "compute/Sweep.h"
#include "experiments/Study.h"

namespace {
Experiment experiment(const char *function, const char *formula, int derivative,
                      Precision precision)
{
    const auto parsed = TestFunction::parse(function);
    EXPECT_TRUE(parsed) << function;
    const Formula *chosen = formulaByName(formula, derivative);
    EXPECT_NE(chosen, nullptr) << formula;
    return {*parsed, chosen, precision, false};
}

double decades(double a, double b)
{
    return std::fabs(std::log10(a / b));
}
} // namespace

// The slope fitted in the truncation range reads the formula's order, for
// every formula of f' and f'' and functions whose leading truncation term
// does not vanish at x.
TEST(Study, FittedSlopeIsTheFormulasOrder)
{
    const std::vector<double> widths = meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
    for (const char *function : {"sin", "exp", "cos", "exp(x)*x^2"}) {
        for (const Formula &formula : formulas()) {
            for (const Precision precision : {Precision::Binary64, Precision::Extended}) {
                const Experiment e = experiment(function, std::string(formula.name).c_str(),
                                                formula.derivative, precision);
                SCOPED_TRACE(std::string(function) + " " + std::string(formula.name) + " f" +
                             std::string(std::size_t(formula.derivative), '\'') + " " +
                             std::string(precisionInfo(precision).name));
                const double x = 0.7;
                const std::vector<StudyCurve> curves = sweepOverH({e}, x, widths);
                const CurveFigures figures = curveFigures(e, x, curves.front());
                ASSERT_TRUE(figures.slope);
                EXPECT_GE(figures.slope->points, 5);
                EXPECT_NEAR(figures.slope->slope, formula.order, 0.15);
            }
        }
    }
}

// From binary16 to binary128 the round-off floor and the best h move with
// eps as the models say: from one precision to the next the robust best h
// and its error shift as the models' optimum h* and error shift, and both
// fall: eps changes by 4 to 15 decades from one to the next. (The round-off model is a bound, the
// measured round-off a random sum, so the valley itself lies somewhat left of and below the
// models'.)
TEST(Study, BestHAndFloorMoveWithEps)
{
    // Down to 1E-20, where binary128's forward valley lies, 25 widths a decade.
    const std::vector<double> widths = meshWidths(1E-20, 1, 501);
    for (const char *formula : {"central", "forward", "five-point"}) {
        std::optional<CurveFigures> last;
        for (const Precision precision :
             {Precision::Binary16, Precision::Binary32, Precision::Binary64, Precision::Extended,
              Precision::Binary128}) {
            SCOPED_TRACE(std::string(formula) + " " + std::string(precisionInfo(precision).name));
            const Experiment e = experiment("sin", formula, 1, precision);
            const double x = 1;
            const CurveFigures figures = curveFigures(e, x, sweepOverH({e}, x, widths).front());
            ASSERT_GE(figures.best.index, 0);
            ASSERT_TRUE(figures.modelH && figures.modelError);
            // The first-order valley is broad and flat: its best h is loose.
            const bool sharp = std::string(formula) != "forward";
            if (sharp) {
                EXPECT_LT(decades(figures.best.h, *figures.modelH), 1);
            }
            EXPECT_LT(decades(figures.best.median, *figures.modelError), 2);
            if (last) {
                EXPECT_LT(figures.best.h, last->best.h);
                EXPECT_LT(figures.best.median, last->best.median);
                if (sharp) {
                    EXPECT_LT(
                        decades(figures.best.h / last->best.h, *figures.modelH / *last->modelH),
                        0.6);
                }
                EXPECT_LT(decades(figures.best.median / last->best.median,
                                  *figures.modelError / *last->modelError),
                          1);
            }
            last = figures;
        }
    }
}

// The window's instance at x = 1.02 (sin, x87, central): the study's robust
// best h lands in the valley near 8E-6, not on the lucky sample that the
// plain minimum picks.
TEST(Study, RobustBestHAtX102InTheValley)
{
    const Experiment e = experiment("sin", "central", 1, Precision::X87);
    const std::vector<double> widths = meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
    const StudyCurve curve = sweepOverH({e}, 1.02, widths).front();
    const CurveFigures figures = curveFigures(e, 1.02, curve);
    const ModelledSweep window = mainWindowSweep(1.02, widths);
    EXPECT_NE(window.curves.at(0).best.h, figures.best.h);
    ASSERT_TRUE(figures.modelH);
    EXPECT_LT(decades(figures.best.h, *figures.modelH), 0.2);
    EXPECT_LT(decades(figures.best.h, 8E-6), 0.2);
}

// Along x: the grid of the main window's run, one point per grid x, and
// points where the function does not exist fail (ln x at x <= 0).
TEST(Study, AlongXOnTheRunsGrid)
{
    const Experiment e = experiment("ln", "central", 1, Precision::Binary64);
    const StudyCurve curve = alongX({e}, -1, 1, 8, 1E-3).front();
    ASSERT_EQ(curve.points.size(), 9u);
    int failures = 0;
    for (const CurvePoint &point : curve.points) {
        SCOPED_TRACE(point.at);
        // x - h <= 0 has no logarithm.
        EXPECT_EQ(point.failed, point.at - 1E-3 <= 0);
        failures += point.failed;
    }
    EXPECT_EQ(curve.failures, failures);
    EXPECT_EQ(curve.points[2].at, -0.5);
}
