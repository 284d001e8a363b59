#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compute/CurveSummary.h"
#include "compute/MainWindowSine.h"
#include "compute/Sweep.h"
#include "display/StudyPlots.h"
#include "experiments/Quad.h"
#include "experiments/Study.h"

// The round-off model counts the rounding of the arguments x + kh, so that
// the slope is fitted where truncation rules even where |x f'(x)| >> |f(x)|;
// the window's Double cosine is the reference of the window's own pair
// only; a best h at the end of the h range is flagged.

namespace {
Experiment experiment(const char *function, const Formula &formula, Precision precision)
{
    const auto parsed = TestFunction::parse(function);
    EXPECT_TRUE(parsed) << function;
    return {*parsed, &formula, precision, false};
}

Experiment experiment(const char *function, const char *formula, int derivative,
                      Precision precision)
{
    const Formula *chosen = formulaByName(formula, derivative);
    EXPECT_NE(chosen, nullptr) << formula;
    return experiment(function, *chosen, precision);
}

std::vector<double> defaultWidths()
{
    return meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
}
} // namespace

// Places where the arguments' rounding outweighs the values' (ln at 1,
// where f = 0; sin at 10, where |x cos x| = 8.4 |sin x| / 5.4) beside
// ordinary ones. Without that term the fit began inside the round-off and
// read 0.05 (forward) and 1.38 (central) for ln at 1, 4.11 (five-point) for
// sin at 10. Where the formula is exact for the function (x^3 and an order
// above 2) the truncation model is 0 and there is no slope to read.
TEST(ModelRoundOff, SlopesReadTheOrderWhereTheArgumentsRoundingRules)
{
    const std::vector<double> widths = defaultWidths();
    const struct
    {
        const char *function;
        double x;
    } places[] = {{"ln", 1}, {"sin", 10}, {"exp", 0.5}, {"x^3", 2}};
    const struct
    {
        Precision precision;
        double tolerance;
    } precisionRows[] = {
        {Precision::Binary32, 0.15}, {Precision::Binary64, 0.1}, {Precision::Binary128, 0.1}};
    for (const auto &place : places)
        for (const Formula &formula : formulas())
            for (const auto &row : precisionRows) {
                const Experiment e = experiment(place.function, formula, row.precision);
                SCOPED_TRACE(std::string(place.function) + " at " + std::to_string(place.x) + ": " +
                             std::string(formula.name) + " f" +
                             std::string(std::size_t(formula.derivative), '\'') + " in " +
                             std::string(precisionInfo(row.precision).name));
                const CurveFigures figures =
                    curveFigures(e, place.x, sweepOverH({e}, place.x, widths).front());
                const ModelTerms terms = models(e, place.x);
                ASSERT_FALSE(terms.failed);
                if (terms.truncationCoefficient == 0) {
                    EXPECT_FALSE(figures.slope.has_value());
                    continue;
                }
                // binary32's eps leaves no truncation range to the formulas
                // with p + d above 3; what it fits must still be right.
                const bool required =
                    row.precision != Precision::Binary32 || formula.order + formula.derivative <= 3;
                if (required) {
                    ASSERT_TRUE(figures.slope.has_value());
                }
                if (figures.slope) {
                    EXPECT_NEAR(figures.slope->slope, formula.order, row.tolerance);
                }
            }
}

// ln at 1 has f(1) = 0: the values' rounding is nothing there, and the
// round-off is the arguments': R = eps |x f'(x)| (sum of |w| off x), and
// S = 2 eps (sum |w k|) |f'|. The optimum exists (it was "none") and is
// the closed form's for f'; for f'' S enters the balance and moves h*.
TEST(ModelRoundOff, TheArgumentsRoundingGivesAnOptimumWhereFIsZero)
{
    const double eps = 0x1p-53;
    const ModelTerms forward = models(experiment("ln", "forward", 1, Precision::Binary64), 1);
    EXPECT_EQ(forward.roundOffCoefficient, eps);
    EXPECT_EQ(forward.stepRoundOffCoefficient, 2 * eps);
    ASSERT_TRUE(forward.optimumH());
    EXPECT_NEAR(*forward.optimumH(), std::sqrt(2 * eps), 1E-15); // T = |f''| / 2 = 1/2

    // three-point f'': T = |f''''| / 12 = 1/2, R = 2 eps, S = 4 eps: h* is
    // the root of 2 T h^4 = 2 R + S h.
    const ModelTerms three = models(experiment("ln", "three-point", 2, Precision::Binary64), 1);
    EXPECT_EQ(three.roundOffCoefficient, 2 * eps);
    EXPECT_EQ(three.stepRoundOffCoefficient, 4 * eps);
    ASSERT_TRUE(three.optimumH());
    const double h = *three.optimumH();
    EXPECT_NEAR(h * h * h * h, 4 * eps + 4 * eps * h, 1E-13 * (4 * eps));
    EXPECT_GT(h, std::pow(4 * eps, 0.25)); // S moves it up
}

// x87 sin is the window's arithmetic, but only central f' and three-point
// f'' are the window's own pair, measured against its Double cosine and
// sine. The complex step at x = 10 reaches that Double cosine at some h,
// which is 9.7E-17 from cos 10: measured against it, those errors read 0.
TEST(ModelRoundOff, OnlyTheWindowsOwnPairTakesItsDoubleReference)
{
    const double cosine = G1(10);
    const Experiment central = experiment("sin", "central", 1, Precision::X87);
    EXPECT_EQ(reference(central, 10).g.hi, static_cast<__float128>(cosine));
    EXPECT_EQ(reference(experiment("sin", "three-point", 2, Precision::X87), 10).g.hi,
              static_cast<__float128>(G2(10)));
    for (const char *name : {"five-point", "complex-step", "forward"}) {
        SCOPED_TRACE(name);
        const Reference exact = reference(experiment("sin", name, 1, Precision::X87), 10);
        const __float128 cos10 = cosq(static_cast<__float128>(10));
        EXPECT_LT(static_cast<double>(fabsq(exact.g.hi + exact.g.lo - cos10)), 1E-32);
    }

    const Experiment complexStep = experiment("sin", "complex-step", 1, Precision::X87);
    int atWindowsCosine = 0;
    for (const double h : defaultWidths()) {
        const PointError point = pointError(complexStep, 10, h);
        ASSERT_FALSE(point.failed);
        if (point.D == cosine) {
            ++atWindowsCosine;
            EXPECT_GE(point.error, 9E-17) << "h = " << h;
        }
    }
    EXPECT_GT(atWindowsCosine, 0); // the case the window's reference hid
    for (const double x : {0.5, 10.0}) {
        SCOPED_TRACE("x = " + std::to_string(x));
        const StudyCurve curve = sweepOverH({complexStep}, x, defaultWidths()).front();
        for (const CurvePoint &point : curve.points)
            EXPECT_GT(point.error, 0) << "h = " << point.at;
    }
}

// The best h is flagged where it lies within 0.1 decade of either end of
// the range (the valley may lie beyond it), and not a step further in. The
// range is the curve's first and last h, failed or not: here every point
// but one failed, so that the one left is the best.
TEST(ModelRoundOff, ABestHAtTheRangesEndIsFlagged)
{
    const std::vector<double> widths = meshWidths(1E-2, 1, 41); // 0.05 decade steps
    const struct
    {
        const char *name;
        int usable;
        bool flagged;
    } rows[] = {
        {"at the first h", 0, true},
        {"0.05 decade in", 1, true},
        {"0.1 decade in", 2, true},
        {"0.15 decade in", 3, false},
        {"in the middle", 20, false},
        {"0.15 decade before the last", 37, false},
        {"0.1 decade before the last", 38, true},
        {"at the last h", 40, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CurvePoint> curve;
        for (std::size_t k = 0; k < widths.size(); ++k)
            curve.push_back({widths[k], 1E-10, int(k) != row.usable});
        const RobustBest best = robustBestH(curve);
        ASSERT_EQ(best.index, row.usable);
        EXPECT_EQ(best.atRangeEnd, row.flagged);
    }

    // forward f' of exp at 1 in binary128: the model's h* is 2.4E-17, below
    // the default range; in binary64 the valley lies well inside it.
    for (const auto &[precision, flagged] :
         {std::pair{Precision::Binary128, true}, std::pair{Precision::Binary64, false}}) {
        const Experiment e = experiment("exp", "forward", 1, precision);
        const CurveFigures figures = curveFigures(e, 1, sweepOverH({e}, 1, defaultWidths())[0]);
        EXPECT_EQ(figures.best.atRangeEnd, flagged) << precisionInfo(precision).name;
    }
}

// The batch's summary gives best_at_edge before its last column, the
// failures (binary64: 1 + h rounds to 1 at the two smallest widths).
TEST(ModelRoundOff, TheSummarySaysWhetherTheBestHIsAtTheRangesEnd)
{
    QProcess process;
    process.start(QStringLiteral(SLOPEWISE_BATCH_PROGRAM),
                  {"--sweep-h", "1", "--function", "exp", "--formula", "forward", "--precision",
                   "binary128,binary64", "--summary"});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines, each ended
    EXPECT_TRUE(lines[0].startsWith("forward/binary128\t"));
    EXPECT_TRUE(lines[0].endsWith("\tyes\t0")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tno\t2")) << lines[1].toStdString();
    EXPECT_EQ(lines[0].count('\t'), 7);
}

// The h plot's legend says where a best h lies at the range's end: forward
// f' of exp at 1 in binary128 (its valley lies below 1E-16), not binary64.
TEST(ModelRoundOff, TheLegendSaysABestHIsAtTheRangesEnd)
{
    StudyChoice choice;
    choice.function = "exp";
    choice.derivatives.set(2, false);
    choice.formulas = {FormulaId::Forward};
    choice.precisions = {Precision::Binary64, Precision::Binary128};
    choice.x = 1;
    const Figure figure =
        studyHFigure(computeStudy(*TestFunction::parse("exp"), choice), {}, std::nullopt, '.');
    int named = 0;
    for (const FigureCurve &curve : figure.curves) {
        const bool binary128 = curve.name.find("binary128") != std::string::npos;
        if (curve.name.find("best h") == std::string::npos)
            continue; // the models' grey curves
        ++named;
        SCOPED_TRACE(curve.name);
        EXPECT_EQ(curve.name.find("best h 1E-16 at the range's end") != std::string::npos,
                  binary128);
    }
    EXPECT_EQ(named, 2);
}
