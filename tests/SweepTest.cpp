#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compute/DifferenceRun.h"
#include "compute/Sweep.h"
#include "display/ErrorAgainstHPlot.h"
#include "display/GridColumns.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"

namespace {
std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

QString exact(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return QString::fromLatin1(text);
}

// Diff1 and Diff2 of grid point 0 of a run of the window whose fields put
// X0 = x and H = h, through the steps Start takes: the fields converted and
// checked, the arrays prepared, the grid loop. `failed` when point 0 ends
// in a floating-point fault.
struct WindowPoint
{
    bool failed = true;
    double diff1 = 0, diff2 = 0;
};

// A one-point run of the window's fields holding x, x + 1, 1 and h.
WindowPoint windowRun(double x, double h)
{
    const ParameterTexts fields{exact(x).toStdString(), exact(x + 1).toStdString(), "1",
                                exact(h).toStdString()};
    RunVariables run;
    convertParameters(run, fields, '.');
    EXPECT_EQ(bits(run.X0), bits(x)) << "BegX does not hold x exactly";
    EXPECT_EQ(bits(run.H), bits(h)) << "Mesh does not hold h exactly";
    EXPECT_EQ(parameterProblem(run), nullptr);
    prepareResults(run);
    WindowPoint point;
    try {
        differenceLoop(run, [&](std::int32_t i, const PointValues &) {
            if (i == 0)
                point = {false, run.Diff1[0], run.Diff2[0]};
        });
    } catch (const EMathError &) {
        // Point 0 (captured already, or failed) is all that matters here.
    }
    releaseResults(run);
    return point;
}
} // namespace

// The sweep's errors are the run's own Diff1 and Diff2 at X = x, bit for bit,
// and a point fails in the sweep exactly where it fails in the run.
TEST(Sweep, ErrorsAreDiff1AndDiff2OfAOnePointRunOfTheWindow)
{
    setDecimalSeparator('.');
    const double xs[] = {0, 1, 2, 1.5707963267948966, 1E5, 1E-300,
                         // X + h and X - h on either side of a binade edge:
                         // D2 overflows for the tiniest h
                         0x1p-1000};
    const double hs[] = {1E-16, 1E-8, 1E-3, 1, 4.9E-324, 1E-310, 1E-315};
    int failures = 0;
    for (double x : xs) {
        for (double h : hs) {
            SCOPED_TRACE("x = " + exact(x).toStdString() + ", h = " + exact(h).toStdString());
            const WindowPoint run = windowRun(x, h);
            const SweepPoint sweep = sweepPoint(x, h);
            EXPECT_EQ(bits(sweep.h), bits(h));
            ASSERT_EQ(sweep.failed, run.failed);
            if (run.failed) {
                ++failures;
                continue;
            }
            EXPECT_EQ(bits(sweep.err1), bits(run.diff1));
            EXPECT_EQ(bits(sweep.err2), bits(run.diff2));
        }
    }
    EXPECT_GE(failures, 1) << "the table should hold a failing point";
}

TEST(Sweep, NegativeZeroGivesTheValuesOfZero)
{
    for (double h : {1E-16, 1E-3, 1.0, 4.9E-324}) {
        SCOPED_TRACE(h);
        const SweepPoint negative = sweepPoint(-0.0, h), positive = sweepPoint(0.0, h);
        EXPECT_EQ(bits(negative.err1), bits(positive.err1));
        EXPECT_EQ(bits(negative.err2), bits(positive.err2));
    }
}

// Decade steps land on the decimal powers of ten exactly; the default sweep
// runs from 1E-16 to 1 and grows throughout.
TEST(Sweep, MeshWidthsAreEvenlySpacedInLog10)
{
    const std::vector<double> decades = meshWidths(1E-16, 1, 17);
    ASSERT_EQ(decades.size(), 17u);
    const double powers[] = {1E-16, 1E-15, 1E-14, 1E-13, 1E-12, 1E-11, 1E-10, 1E-9, 1E-8,
                             1E-7,  1E-6,  1E-5,  1E-4,  1E-3,  1E-2,  1E-1,  1};
    for (std::size_t k = 0; k < decades.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bits(decades[k]), bits(powers[k]));
    }

    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    ASSERT_EQ(widths.size(), 400u);
    EXPECT_EQ(widths.front(), 1E-16);
    EXPECT_EQ(widths.back(), 1);
    for (std::size_t k = 1; k < widths.size(); ++k)
        ASSERT_GT(widths[k], widths[k - 1]) << k;
    // Three points per decade apart: 10^(16/399) is about 1.0967.
    EXPECT_NEAR(widths[1] / widths[0], 1.0967, 1E-4);

    EXPECT_EQ(meshWidths(1E-16, 1, 1), std::vector<double>{1E-16});
    EXPECT_TRUE(meshWidths(1E-16, 1, 0).empty());
}

// Any other positive range: the ends exactly as given, the widths between
// evenly spaced in log10, decade steps on the Doubles of the decimal powers
// (subnormal ones included).
TEST(Sweep, MeshWidthsOverAnyPositiveRange)
{
    const struct
    {
        double from, to;
        int count;
        double tolerance; // of log10 h; a subnormal width holds few digits
    } ranges[] = {{3E-5, 700, 5, 1E-14}, {0.25, 0.5, 2, 1E-14}, {1E-320, 1E-300, 21, 1E-3}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(exact(r.from).toStdString() + " to " + exact(r.to).toStdString());
        const std::vector<double> widths = meshWidths(r.from, r.to, r.count);
        ASSERT_EQ(widths.size(), std::size_t(r.count));
        EXPECT_EQ(bits(widths.front()), bits(r.from));
        EXPECT_EQ(bits(widths.back()), bits(r.to));
        const double low = std::log10(r.from), high = std::log10(r.to);
        for (int k = 0; k < r.count; ++k)
            EXPECT_NEAR(std::log10(widths[k]), low + (high - low) * k / (r.count - 1), r.tolerance)
                << k;
    }
    const std::vector<double> subnormal = meshWidths(1E-320, 1E-300, 21);
    for (int k = 0; k < 21; ++k) {
        char power[16];
        std::snprintf(power, sizeof power, "1E%d", k - 320);
        EXPECT_EQ(bits(subnormal[std::size_t(k)]), bits(std::strtod(power, nullptr))) << power;
    }
}

// At x = 1 the smallest errors fall where the models put them: for f' where
// h^2/6 |cos x| meets eps |sin x| / h, h = (3 eps |tan x|)^(1/3) = 8.0E-6;
// for f'' where h^2/12 |sin x| meets 4 eps |sin x| / h^2, h = (48 eps)^(1/4)
// = 2.7E-4.
TEST(Sweep, BestMeshWidthsAtOneLieInTheModelsDecades)
{
    const HSweep sweep = sweepErrors(1, meshWidths(1E-16, 1, 400));
    EXPECT_EQ(sweep.failures, 0);
    ASSERT_GE(sweep.best1.index, 0);
    ASSERT_GE(sweep.best2.index, 0);
    EXPECT_GE(sweep.best1.h, 1E-6);
    EXPECT_LE(sweep.best1.h, 1E-4);
    EXPECT_GE(sweep.best2.h, 1E-5);
    EXPECT_LE(sweep.best2.h, 1E-3);
    // The model errors at their best h bound the measured ones from above.
    EXPECT_LT(sweep.best1.error, 1.8E-11);
    EXPECT_LT(sweep.best2.error, 1.1E-8);
    // The marks name the point they stand for, the smallest error of all.
    const SweepPoint &p1 = sweep.points[sweep.best1.index];
    const SweepPoint &p2 = sweep.points[sweep.best2.index];
    EXPECT_EQ(bits(p1.err1), bits(sweep.best1.error));
    EXPECT_EQ(bits(p2.err2), bits(sweep.best2.error));
    for (const SweepPoint &p : sweep.points) {
        EXPECT_GE(p.err1, sweep.best1.error);
        EXPECT_GE(p.err2, sweep.best2.error);
    }
}

// At x = 0 the second difference is exactly 0 at every h (sin is odd), so
// every error of f'' ties and the first, the smallest h, is the best.
TEST(Sweep, TiesGoToTheSmallestMeshWidth)
{
    const HSweep sweep = sweepErrors(0, meshWidths(1E-16, 1, 400));
    EXPECT_EQ(sweep.best2.index, 0);
    EXPECT_EQ(sweep.best2.error, 0);
    EXPECT_EQ(sweep.best2.h, 1E-16);
}

TEST(Sweep, FailedPointsAreCountedAndNeverBest)
{
    const double x = 0x1p-1000;
    const HSweep sweep = sweepErrors(x, {1E-315, 1E-3, 1E-310});
    EXPECT_TRUE(sweep.points[0].failed);
    EXPECT_FALSE(sweep.points[1].failed);
    EXPECT_EQ(sweep.failures, 1);
    EXPECT_EQ(sweep.best1.index, 2);
    EXPECT_EQ(leftOutNote(sweep), "Points left out (computation failed): 1 of 3");

    const HSweep none = sweepErrors(x, {1E-315});
    EXPECT_EQ(none.best1.index, -1);
    EXPECT_EQ(none.best2.index, -1);
}

// The models as Doubles; beyond the Double range a model has no value.
TEST(Sweep, ModelsOfTheTwoErrors)
{
    const ModelErrors atZero = modelErrors(0, 1);
    EXPECT_EQ(atZero.truncation1, 1.0 / 6); // |cos 0| = 1
    EXPECT_EQ(atZero.roundOff1, 0.0);       // sin 0 = 0
    EXPECT_EQ(atZero.truncation2, 0.0);
    EXPECT_EQ(atZero.roundOff2, 0.0);

    const double s = std::fabs(std::sin(1.0)), c = std::cos(1.0);
    const ModelErrors atOne = modelErrors(1, 1E-4);
    EXPECT_DOUBLE_EQ(*atOne.truncation1, 1E-8 / 6 * c);
    EXPECT_DOUBLE_EQ(*atOne.roundOff1, 0x1p-53 * s / 1E-4);
    EXPECT_DOUBLE_EQ(*atOne.truncation2, 1E-8 / 12 * s);
    EXPECT_DOUBLE_EQ(*atOne.roundOff2, 4 * 0x1p-53 * s / 1E-8);

    // 4 eps sin 1 / h^2 is about 1.5E632 for the smallest subnormal h.
    const ModelErrors tiny = modelErrors(1, 4.9E-324);
    EXPECT_FALSE(tiny.roundOff2.has_value());
    EXPECT_TRUE(tiny.roundOff1.has_value());
    EXPECT_EQ(tiny.truncation1, 0.0);
}

// The grid point nearest to a column, against a search through every point,
// on panes wider and narrower than the grid and at ratio 2.
TEST(GridColumns, NearestGridPointToAColumnIsFoundByBisection)
{
    struct Row
    {
        PlottedGrid grid;
        int width;
    } rows[] = {
        {{0, 10, 0.02, 500}, 321},                         // the window's default run
        {{-4.63, 2.37, gridStep(-4.63, 2.37, 7), 7}, 321}, // fewer points than columns: ties
        {{1, 2, 0.5, 2}, 642},                             // ratio 2
        {{0, 6.28, gridStep(0, 6.28, 3000), 3000}, 321},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.grid.NGrid);
        for (int column = -3; column <= row.width + 3; ++column) {
            std::int32_t best = 0;
            int distance = INT32_MAX;
            for (std::int32_t i = 0; i <= row.grid.NGrid; ++i) {
                const int d = std::abs(gridColumn(row.grid, row.width, i) - column);
                if (d < distance) {
                    distance = d;
                    best = i;
                }
            }
            ASSERT_EQ(gridPointNearColumn(row.grid, row.width, column), best) << column;
        }
    }
    const PlottedGrid grid{0, 10, 0.02, 500};
    EXPECT_EQ(gridX(grid, 250), 5);
    EXPECT_EQ(bits(gridX(grid, 3)), bits(0.06));
}

// Texts of the view: marks, decades, and the h a click writes into the
// Mesh field, rounded to two significant digits.
TEST(ErrorAgainstHTexts, MarksDecadesAndMeshTexts)
{
    EXPECT_EQ(decadeText(-16), "1E-16");
    EXPECT_EQ(decadeText(0), "1E0");
    EXPECT_EQ(bestHText({3, 6.0827E-6, 2.345E-11}, '.'), "best h \u2248 6.1E-006, error 2.3E-011");
    EXPECT_EQ(bestHText({0, 1E-16, 0}, ','), "best h \u2248 1,0E-016, error 0,0E+000");

    struct Row
    {
        double h;
        char separator;
        const char *text;
    } rows[] = {
        {6.0827E-6, '.', "6.1E-6"}, {1.0E-5, '.', "1E-5"},
        {9.96E-5, '.', "0.0001"}, // rounds up into the next decade
        {0.0012345, '.', "0.0012"}, {0.0012345, ',', "0,0012"},
        {0.25, '.', "0.25"},        {0.999, '.', "1"},
        {1.04E-16, '.', "1E-16"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(meshTextFor(row.h, row.separator), row.text);
    }
}
