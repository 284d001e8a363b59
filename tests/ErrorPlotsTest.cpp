#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecordingRun.h"
#include "compute/DifferenceRun.h"
#include "display/ErrorPlots.h"
#include "display/NearestInteger.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"

namespace {
using Pixels = std::set<std::pair<int, int>>;

Pixels pixelsOf(const TCanvas &canvas, TColor colour)
{
    Pixels result;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.pixel(x, y) == colour)
                result.insert({x, y});
    return result;
}

// A pane as the reset leaves it: a black frame around a white field.
QImage framed(int width, int height)
{
    TCanvas canvas(width, height);
    canvas.Rectangle(0, 0, width, height);
    return canvas.bitmap();
}

std::string failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const Exception &e) {
        return e.what();
    }
    return "no failure";
}

// The eight axis labels in the order the plot step writes them.
std::vector<std::string> labelsOf(const AxisLabels &labels)
{
    return {labels.D1xmin, labels.D1xmax, labels.D2xmin, labels.D2xmax,
            labels.D1min,  labels.D1max,  labels.D2min,  labels.D2max};
}

// The two panes of the plot step and its labels, as the reset that begins a
// run leaves them: panes of the window's size, framed, the labels blank.
struct Panes
{
    Panes(int height1 = 185, int height2 = 185) : pane1(321, height1), pane2(321, height2)
    {
        reset();
    }

    // The display reset of Clear and Start.
    void reset()
    {
        resetPane(pane1);
        resetPane(pane2);
        labels = blankAxisLabels();
    }

    // The plot step over `run` with the check boxes' options; the labels
    // change only when it succeeds.
    void plot(RunVariables &run) { labels = plotErrors(run, pane1, pane2, options, '.'); }

    TCanvas pane1, pane2;
    PlotOptions options; // "Log scale" off, "Lines" on, as the window starts
    AxisLabels labels = blankAxisLabels();
};

// The plot step after the reset that begins a run, with "." as the
// separator.
class ErrorPlots : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_separator = DecimalSeparator();
        setDecimalSeparator('.');
    }
    void TearDown() override { setDecimalSeparator(m_separator); }

    // The run variables as a run over [x0, x1] leaves them for the plot step.
    void setRun(double x0, double x1, std::vector<double> diff1, std::vector<double> diff2)
    {
        run.X0 = x0;
        run.X1 = x1;
        run.NGrid = std::int32_t(diff1.size()) - 1;
        run.Dx = gridStep(x0, x1, run.NGrid);
        run.Diff1.assign(diff1.begin(), diff1.end());
        run.Diff2.assign(diff2.begin(), diff2.end());
    }

    // Start's run sequence with results hidden, plotting into the panes
    // after their reset; raises the error that ends it.
    void startRun(const char *x0, const char *x1, const char *n, const char *h)
    {
        panes.reset();
        shown.emplace('.');
        shown->plotStep = [this](RunVariables &plotted) { panes.plot(plotted); };
        RunRequest request;
        request.texts = {x0, x1, n, h};
        runSequence(run, request, *shown);
    }

    std::vector<std::string> labels() const { return labelsOf(panes.labels); }

    RunVariables run;
    Panes panes;
    std::optional<RecordingRun> shown;

  private:
    char m_separator = '.';
};

// The arrays of a run, from the run's own grid loop.
struct RunData
{
    double X0, X1, H;
    std::int32_t NGrid;
    double Dx = 0, X = 0, D1 = 0, D2 = 0;
    ResultArray Diff1, Diff2;
};

RunData gridData(double x0, double x1, std::int32_t nGrid, double h)
{
    RunData run{x0, x1, h, nGrid, 0, 0, 0, 0, {}, {}};
    run.Dx = gridStep(x0, x1, nGrid);
    setResultLength(run.Diff1, nGrid);
    setResultLength(run.Diff2, nGrid);
    differenceLoop(run, [](std::int32_t, const PointValues &) {});
    return run;
}

// The points of one plot on a pane of the given size, worked out point by
// point from the plot rules.
std::vector<QPoint> plotPoints(const ResultArray &values, const RunData &run, int width, int height)
{
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    const long double scaleX = double((width + 1.0L) / (run.X1 - static_cast<long double>(run.X0)));
    const long double scaleY = double((height + 1.0L) / (*max - static_cast<long double>(*min)));
    std::vector<QPoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double offset = double(i * static_cast<long double>(run.Dx));
        points.emplace_back(
            int(llrintl(scaleX * offset)),
            height + 2 - int(llrintl(scaleY * (values[i] - static_cast<long double>(*min)))));
    }
    return points;
}

const std::vector<std::string> blankLabels{"   ",        "   ",        "   ",        "   ",
                                           "          ", "          ", "          ", "          "};
} // namespace

TEST(NearestInteger, RoundsToTheNearestWithTiesToEven)
{
    struct Row
    {
        long double value;
        std::int64_t expected;
    } rows[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {320.068L, 320},
        {0.49999999999999999995L, 0},            // the extended number just below a half
        {4503599627370495.5L, 4503599627370496}, // 2^52 - 0.5: the last value added to
        {4503599627370496.5L, 4503599627370496}, // 2^52 + 0.5: the library's range
        {-9223372036854775807.0L, -9223372036854775807},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<double>(row.value));
        EXPECT_EQ(nearestInteger(row.value), row.expected);
    }
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> exponent(-3, 18);
    for (int trial = 0; trial < 100000; ++trial) {
        const long double v =
            std::pow(10.0L, exponent(random)) * (trial % 2 ? -1 : 1) * (1 + 1e-19L * trial);
        ASSERT_EQ(nearestInteger(v), std::llrint(v)) << static_cast<double>(v);
    }
}

// Offsets 0, 161, 322, 483, 644 at 0.5 pixel per unit fall on columns 0, 80.5,
// 161, 241.5 and 322; values at 0.5 pixel per unit above the smallest give
// rows counted up from the baseline Height + 2. Halves go to the even side.
TEST(ErrorPlotPixels, LandOnRoundedColumnsAndRowsWithTiesToEven)
{
    // Plot 2 on a lower pane: its rows follow its own height (baseline 63).
    Panes panes(185, 61);
    panes.options.lines = false;
    RunVariables run;
    run.X0 = -4;
    run.X1 = 640;
    run.NGrid = 4;
    run.Dx = 161;
    run.Diff1 = {373, 10, 8, 6, 1};  // range 372: 186 / 372 = 0.5
    run.Diff2 = {0, 124, 7, 6, 124}; // range 124: 62 / 124 = 0.5
    panes.plot(run);

    // Plot 1: (0, 187 - 186), (80.5 -> 80, 187 - 4.5 -> 183), (161, 187 - 3.5 -> 183),
    // (241.5 -> 242, 187 - 2.5 -> 185: below the bitmap), (322, 187): beyond it.
    EXPECT_EQ(pixelsOf(panes.pane1, clRed), (Pixels{{0, 1}, {80, 183}, {161, 183}}));
    // Plot 2: (0, 63): below; (80, 63 - 62); (161, 63 - 3.5 -> 59); (242, 63 - 3);
    // (322, 1): beyond the right edge.
    EXPECT_EQ(pixelsOf(panes.pane2, clBlue), (Pixels{{80, 1}, {161, 59}, {242, 60}}));
    EXPECT_EQ(pixelsOf(panes.pane1, clBlue), Pixels{});
    EXPECT_EQ(pixelsOf(panes.pane2, clRed), Pixels{});
    // Pixels drawn over the frame take the plot's colour; the rest stays.
    EXPECT_EQ(pixelsOf(panes.pane1, clBlack).size(), 2u * 321 + 2 * 183 - 1);
    EXPECT_EQ(pixelsOf(panes.pane2, clBlack).size(), 2u * 321 + 2 * 59 - 1);
    EXPECT_EQ(panes.pane1.penColor(), clBlack);
    EXPECT_EQ(panes.pane2.penColor(), clBlack);
    EXPECT_EQ(run.X, 644.0); // the last offset
}

// One interval: a line from column 0 towards column 322, cut at the right
// edge; plot 1 rises from row 187 (below the bitmap) to row 1, plot 2 falls.
TEST_F(ErrorPlots, OneIntervalIsOneLineCutAtTheEdges)
{
    setRun(0, 1, {1e-9, 2e-9}, {2e-9, 1e-9});
    panes.plot(run);

    const Pixels red = pixelsOf(panes.pane1, clRed);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(*red.begin(), std::pair(5, 184));  // the first step inside the bitmap
    EXPECT_EQ(*red.rbegin(), std::pair(320, 2)); // row 1 would be column 321
    EXPECT_EQ(red.size(), 316u);                 // one pixel in each column 5 to 320
    const Pixels blue = pixelsOf(panes.pane2, clBlue);
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(*blue.begin(), std::pair(0, 1));
    EXPECT_EQ(*blue.rbegin(), std::pair(317, 184)); // leaves through the bottom row
    EXPECT_EQ(blue.size(), 318u);

    EXPECT_EQ(panes.pane1.PenPos(), QPoint(322, 1));
    EXPECT_EQ(panes.pane2.PenPos(), QPoint(322, 187));
    EXPECT_EQ(panes.pane1.penColor(), clRed);
    EXPECT_EQ(panes.pane2.penColor(), clBlue);
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "1", "0", "1", "  1.0E-009", "  2.0E-009",
                                                  "  1.0E-009", "  2.0E-009"}));
}

TEST(ErrorPlotFailures, ComeBeforeAnythingIsDrawnOrLabelled)
{
    struct Row
    {
        const char *what;
        bool logScale;
        double x0, x1;
        std::vector<double> diff1, diff2;
        const char *message;
    } rows[] = {
        {"log of a zero in Diff2",
         true,
         0,
         10,
         {1e-7, 2e-7, 3e-7},
         {1e-8, 0, 2e-8},
         "Floating point division by zero"},
        {"equal entries in Diff2", false, 0, 1, {1, 2}, {3, 3}, "Floating point division by zero"},
        {"equal logarithms", true, 0, 1, {1, 2}, {1e-5, 1e-5}, "Floating point division by zero"},
        {"tiny interval", false, 0, 1e-307, {1, 2}, {1, 2}, "Floating point overflow"},
        {"tiny range", false, 0, 1, {1, 2}, {1e-307, 2e-307}, "Floating point overflow"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Panes panes;
        panes.options.logScale = row.logScale;
        RunVariables run;
        run.X0 = row.x0;
        run.X1 = row.x1;
        run.NGrid = std::int32_t(row.diff1.size()) - 1;
        run.Dx = gridStep(row.x0, row.x1, run.NGrid);
        run.Diff1.assign(row.diff1.begin(), row.diff1.end());
        run.Diff2.assign(row.diff2.begin(), row.diff2.end());
        EXPECT_EQ(failureOf([&] { panes.plot(run); }), row.message);
        EXPECT_EQ(labelsOf(panes.labels), blankLabels);
        EXPECT_TRUE(panes.pane1.bitmap() == framed(321, 185));
        EXPECT_TRUE(panes.pane2.bitmap() == framed(321, 185));
        EXPECT_EQ(panes.pane1.penColor(), clBlack);
        EXPECT_EQ(panes.pane2.penColor(), clBlack);
    }
}

TEST_F(ErrorPlots, LogScaleReplacesTheEntriesAndLabelsTheirExtremes)
{
    panes.options.logScale = (true);
    // -log10 of 2 is negative: its label has one blank before the minus.
    setRun(0, 2, {2.0, 0.001, 0.1}, {1e-8, 1e-7, 1e-9});
    panes.plot(run);
    EXPECT_EQ(run.Diff1, (ResultArray{-0.3010299956639812, 3.0, 1.0}));
    EXPECT_EQ(run.Diff2, (ResultArray{8.0, 7.0, 9.0}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "2", "0", "2", " -3.0E-001", "  3.0E+000",
                                                  "  7.0E+000", "  9.0E+000"}));
}

TEST_F(ErrorPlots, RunsLabelTheirIntervalAndExtremes)
{
    struct Row
    {
        const char *x0, *x1, *n, *h;
        bool logScale;
        std::vector<std::string> labels; // x: min, max twice; then D1 min, max, D2 min, max
    } rows[] = {
        {"0.",
         "10.",
         "500",
         "0.001",
         false,
         {"0", "10", "0", "10", "  1.0E-009", "  1.7E-007", "  0.0E+000", "  8.3E-008"}},
        // Under the log scale the bottom label holds -log10 of the largest difference.
        {"1",
         "2",
         "10",
         "0.001",
         true,
         {"1", "2", "1", "2", "  7.0E+000", "  8.3E+000", "  7.1E+000", "  7.2E+000"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x0);
        panes.options.logScale = (row.logScale);
        startRun(row.x0, row.x1, row.n, row.h);
        EXPECT_EQ(labels(), row.labels);
    }
}

TEST_F(ErrorPlots, DefaultRunAsPixelsShowsOnlyThePointsInsideThePane)
{
    panes.options.lines = false;
    startRun("0.", "10.", "500", "0.001");

    const RunData run = gridData(0, 10, 500, 0.001);
    const std::vector<QPoint> points1 = plotPoints(run.Diff1, run, 321, 185);
    const std::vector<QPoint> points2 = plotPoints(run.Diff2, run, 321, 185);
    // Points 498 to 500 lie beyond the right edge; Diff2[0] = 0 lies on the
    // baseline below the bottom edge.
    EXPECT_EQ(points1[497].x(), 320);
    EXPECT_EQ(points1[498].x(), 321);
    EXPECT_EQ(points1[500].x(), 322);
    EXPECT_EQ(points2[0], QPoint(0, 187));
    const auto inside = [](const std::vector<QPoint> &points) {
        Pixels shown;
        for (const QPoint &p : points)
            if (p.x() <= 320 && p.y() <= 184)
                shown.insert({p.x(), p.y()});
        return shown;
    };
    EXPECT_EQ(pixelsOf(panes.pane1, clRed), inside(points1));
    EXPECT_EQ(pixelsOf(panes.pane2, clBlue), inside(points2));
    EXPECT_EQ(pixelsOf(panes.pane1, clBlue), Pixels{});
    EXPECT_EQ(pixelsOf(panes.pane2, clRed), Pixels{});
    EXPECT_EQ(panes.pane1.penColor(), clBlack);
    EXPECT_EQ(panes.pane2.penColor(), clBlack);
}

TEST_F(ErrorPlots, DefaultRunAsLinesIsThePolylineCutAtTheRightEdge)
{
    startRun("0.", "10.", "500", "0.001");

    const RunData run = gridData(0, 10, 500, 0.001);
    struct Plot
    {
        const TCanvas &pane;
        const ResultArray &values;
        TColor colour;
    } plots[] = {{panes.pane1, run.Diff1, clRed}, {panes.pane2, run.Diff2, clBlue}};
    for (const Plot &plot : plots) {
        SCOPED_TRACE(plot.colour);
        const std::vector<QPoint> points = plotPoints(plot.values, run, 321, 185);
        // Drawn segment by segment on a freshly framed pane.
        TCanvas expected(321, 185);
        expected.Rectangle(0, 0, 321, 185);
        expected.setPenColor(plot.colour);
        expected.MoveTo(0, points[0].y());
        for (const QPoint &p : points)
            expected.LineTo(p.x(), p.y());
        const TCanvas &canvas = plot.pane;
        EXPECT_TRUE(canvas.bitmap() == expected.bitmap());
        EXPECT_EQ(canvas.PenPos(), points[500]);
        EXPECT_EQ(canvas.penColor(), plot.colour);

        const Pixels drawn = pixelsOf(plot.pane, plot.colour);
        // The line runs out at the right edge: its last pixels are in column 320.
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.rbegin()->first, 320);
    }
    // The red line starts at point 0 itself, the largest difference, on row 1;
    // the blue one starts below the bottom edge (Diff2[0] = 0).
    EXPECT_EQ(pixelsOf(panes.pane1, clRed).count({0, 1}), 1u);
}

TEST_F(ErrorPlots, ResetAfterALineRunLeavesBlackFramesAndPens)
{
    startRun("0.", "10.", "500", "0.001");
    ASSERT_EQ(panes.pane1.penColor(), clRed);
    panes.reset();
    for (const TCanvas *pane : {&panes.pane1, &panes.pane2}) {
        EXPECT_TRUE(pane->bitmap() == framed(321, 185));
        EXPECT_EQ(pane->penColor(), clBlack);
    }
    EXPECT_EQ(labels(), blankLabels);
}

TEST_F(ErrorPlots, RunsThatFailInThePlotStepKeepTheResetDisplay)
{
    struct Row
    {
        const char *x0, *x1, *n;
        bool logScale;
        const char *message;
    } rows[] = {
        {"0.", "10.", "500", true, "Floating point division by zero"}, // Diff2[0] = 0
        {"-1", "1", "1", false, "Floating point division by zero"},    // mirrored points
        {"0", "1E-307", "500", false, "Floating point overflow"},      // horizontal scale
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x1);
        panes.options.logScale = (row.logScale);
        EXPECT_EQ(failureOf([&] { startRun(row.x0, row.x1, row.n, "0.001"); }), row.message);
        EXPECT_EQ(labels(), blankLabels);
        EXPECT_TRUE(panes.pane1.bitmap() == framed(321, 185));
        EXPECT_TRUE(panes.pane2.bitmap() == framed(321, 185));
        EXPECT_EQ(shown->statusText, "Calculations are in progress");
    }
}
