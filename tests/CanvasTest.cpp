#include <gtest/gtest.h>

#include <QPixmap>
#include <climits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "VectorRedraw.h"
#include "platform/VectorCanvas.h"
#include "widgets/Canvas.h"

namespace {
using Pixels = std::set<std::pair<int, int>>;

// The pixels of the canvas that differ from white.
Pixels marked(const TCanvas &canvas)
{
    Pixels result;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.pixel(x, y) != clWhite)
                result.insert({x, y});
    return result;
}
} // namespace

TEST(Canvas, LineToSetsTheRoundedPixelsOmitsTheEndAndCutsAtTheEdge)
{
    struct Row
    {
        const char *what;
        int x0, y0, x1, y1;
        Pixels expected;
    } rows[] = {
        {"to the current position: nothing", 3, 3, 3, 3, {}},
        {"one step", 3, 3, 4, 3, {{3, 3}}},
        {"horizontal leftwards", 5, 2, 1, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {"vertical upwards", 2, 6, 2, 3, {{2, 6}, {2, 5}, {2, 4}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"shallow reversed", 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        // A half rounds away from the start, whichever way the line runs.
        {"tie", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"tie reversed", 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
        {"steep", 1, 0, 3, 4, {{1, 0}, {2, 1}, {2, 2}, {3, 3}}},
        {"steep up and left", 3, 7, 0, 1, {{3, 7}, {2, 6}, {2, 5}, {1, 4}, {1, 3}, {0, 2}}},
        // Lines towards far points are cut at the edge, not skipped.
        {"out to the right", 5, 1, INT_MAX, 1, {{5, 1}, {6, 1}, {7, 1}}},
        {"in from far left", INT_MIN, 2, 2, 2, {{0, 2}, {1, 2}}},
        {"passing above", -10, -1, 10, -1, {}},
        {"steep from far below", 1, 2000000000, 1, 5, {{1, 7}, {1, 6}}},
        {"corner to corner",
         -2000000000,
         -2000000000,
         2000000000,
         2000000000,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TCanvas canvas(8, 8);
        canvas.MoveTo(row.x0, row.y0);
        canvas.LineTo(row.x1, row.y1);
        EXPECT_EQ(marked(canvas), row.expected);
        EXPECT_EQ(canvas.PenPos(), QPoint(row.x1, row.y1));
    }
}

TEST(Canvas, LineToUsesThePenColour)
{
    TCanvas canvas(4, 4);
    canvas.setPenColor(clBlue);
    canvas.MoveTo(0, 1);
    canvas.LineTo(3, 1);
    EXPECT_EQ(canvas.pixel(0, 1), clBlue);
    EXPECT_EQ(canvas.pixel(2, 1), clBlue);
    EXPECT_EQ(canvas.pixel(3, 1), clWhite);
}

// A small canvas must show exactly the part of a line that a large canvas,
// holding the whole line, shows in the same place.
TEST(Canvas, LinesCutAtTheEdgeKeepTheirPixels)
{
    constexpr int width = 7, height = 5, margin = 60;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> xs(-margin + 1, width + margin - 2);
    std::uniform_int_distribution<int> ys(-margin + 1, height + margin - 2);
    for (int trial = 0; trial < 3000; ++trial) {
        const int x0 = xs(random), y0 = ys(random), x1 = xs(random), y1 = ys(random);
        TCanvas small(width, height), whole(width + 2 * margin, height + 2 * margin);
        small.MoveTo(x0, y0);
        small.LineTo(x1, y1);
        whole.MoveTo(x0 + margin, y0 + margin);
        whole.LineTo(x1 + margin, y1 + margin);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(small.pixel(x, y), whole.pixel(x + margin, y + margin))
                    << "line (" << x0 << ',' << y0 << ")-(" << x1 << ',' << y1 << ") at " << x
                    << ',' << y;
    }
}

TEST(Canvas, PixelsOutsideTheBitmapAreIgnored)
{
    TCanvas canvas(3, 2);
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}})
        canvas.setPixel(x, y, clRed);
    EXPECT_EQ(marked(canvas), Pixels{});
    canvas.setPixel(2, 1, clRed);
    EXPECT_EQ(canvas.pixel(2, 1), clRed);
    EXPECT_EQ(marked(canvas), (Pixels{{2, 1}}));
}

TEST(Canvas, RectangleOutlinesWithThePenAndFillsWhiteUpToItsRightAndBottom)
{
    TCanvas canvas(6, 5);
    canvas.setPixel(2, 2, clRed); // inside: filled over
    canvas.setPixel(5, 4, clRed); // beyond the right and bottom edges: kept
    canvas.setPenColor(clBlue);
    canvas.Rectangle(1, 1, 5, 4);
    const char *expected[] = {
        "......", //
        ".BBBB.", //
        ".B..B.", //
        ".BBBB.", //
        ".....R", //
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const char c = expected[y][x];
            EXPECT_EQ(canvas.pixel(x, y), c == 'B'   ? clBlue
                                          : c == 'R' ? clRed
                                                     : clWhite)
                << x << ',' << y;
        }

    // Partly outside: only the edges that lie inside show.
    TCanvas big(3, 3);
    big.Rectangle(-1, 0, 10, 10);
    EXPECT_EQ(marked(big), (Pixels{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(Canvas, PolylineDrawsWhatLineToDrawsSegmentBySegmentAsOnePath)
{
    // Noisy traces that mostly stay within a few columns, run far outside
    // the bitmap and come back, as a plot of millions of points does.
    constexpr int width = 40, height = 30;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 12.0);
    std::uniform_int_distribution<int> jump(0, 200);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<QPoint> points;
        const int n = trial % 4 == 1 ? 1 + trial % 9 : 1 + trial * 7;
        // Every fourth trace is a short walk in one or two columns, often
        // ending on a vertical segment whose end pixel must stay unset.
        const int columns = trial % 4 == 1 ? 2 : width + 6;
        for (int i = 0; i < n; ++i) {
            int x = (i * columns) / n - 2 * (columns > 2);
            if (trial % 3 == 0 && jump(random) < 5)
                x = jump(random) - 100; // columns going back and far away
            const int y = int(height / 2 + noise(random) * (trial % 5));
            points.emplace_back(x, jump(random) == 0 ? y * 1000 : y);
        }
        TCanvas fast(width, height), naive(width, height);
        VectorCanvas vectors(width, height);
        const QPoint start(jump(random) % width, jump(random) % height);
        for (PlotCanvas *canvas : std::initializer_list<PlotCanvas *>{&fast, &naive, &vectors}) {
            canvas->MoveTo(start.x(), start.y());
            canvas->setPenColor(clRed);
        }
        for (PlotCanvas *canvas : std::initializer_list<PlotCanvas *>{&fast, &vectors}) {
            PolylineDrawer line(*canvas);
            for (const QPoint &p : points)
                line.lineTo(p.x(), p.y());
        }
        for (const QPoint &p : points)
            naive.LineTo(p.x(), p.y());
        ASSERT_TRUE(fast.bitmap() == naive.bitmap());
        EXPECT_EQ(fast.PenPos(), naive.PenPos());
        EXPECT_EQ(fast.penColor(), clRed);
        // Recorded as shapes the trace is one connected path (none when it
        // draws nothing), which drawn again gives the same pixels.
        EXPECT_LE(vectors.polylines().size(), 1u);
        ASSERT_TRUE(redrawn(vectors).bitmap() == naive.bitmap());
        EXPECT_EQ(vectors.PenPos(), naive.PenPos());
    }
}

TEST(Image, CanvasHasThePaneSizeAndIsShownUnscaledFromTheTopLeft)
{
    TImage image;
    image.resize(21, 13);
    EXPECT_FALSE(image.hasCanvas());
    TCanvas &canvas = image.Canvas();
    EXPECT_EQ(&image.Canvas(), &canvas);
    ASSERT_EQ(canvas.Width(), 21);
    ASSERT_EQ(canvas.Height(), 13);
    EXPECT_EQ(marked(canvas), Pixels{});

    canvas.Rectangle(0, 0, 21, 13);
    canvas.setPixel(3, 2, clRed);
    const QImage shown = image.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(21, 13));
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, canvas.bitmap().pixel(x, y) & 0xFFFFFF)
                << x << ',' << y;
}
