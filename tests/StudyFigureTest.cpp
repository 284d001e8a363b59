#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compute/Sweep.h"
#include "display/StudyFigure.h"
#include "display/StudyFigureSvg.h"
#include "experiments/Formula.h"
#include "experiments/Precision.h"

namespace {
// A figure of `count` curves c h^p with long names, styled as up to seven
// formulas in six precisions, and a model line; with `parts`, each curve
// names its formula and precision apart.
Figure powerFigure(int count, bool parts = false)
{
    Figure figure;
    figure.title = "test curves";
    const std::vector<double> widths = meshWidths(1E-8, 1, 200);
    for (int k = 0; k < count; ++k) {
        FigureCurve curve;
        curve.name = "seven-point/binary128 #";
        curve.name += std::to_string(k);
        curve.style = {formulas()[std::size_t(k / 6)].colour,
                       precisions()[std::size_t(k % 6)].dash};
        if (parts) {
            curve.firstPart = formulas()[std::size_t(k / 6)].name;
            curve.secondPart = precisions()[std::size_t(k % 6)].name;
        }
        for (double h : widths)
            curve.points.push_back({h, (1 + k) * std::pow(h, 1 + k % 4), false});
        figure.curves.push_back(curve);
    }
    FigureCurve model;
    model.style.model = true;
    for (double h : widths)
        model.points.push_back({h, h, false});
    figure.curves.push_back(model);
    return figure;
}

bool white(QRgb pixel)
{
    return qRed(pixel) > 250 && qGreen(pixel) > 250 && qBlue(pixel) > 250;
}

// Whether any pixel of a 3x3 box around a place is not white.
bool inked(const QImage &image, QPointF place)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (!white(image.pixel(int(place.x()) + dx, int(place.y()) + dy)))
                return true;
    return false;
}
} // namespace

// The legend leaves the plot its room, whatever the number of curves: it
// takes at most a third of the width beside the plot, or goes below it,
// and the plot area keeps 60 % of the figure. Nothing is drawn between the
// plot area and the legend. A crowded legend names each formula's colour
// and each precision's dash once; curves that do not name their parts are
// cut short with a count of the rest, in the one column beside the plot
// that shows the most of them.
TEST(StudyFigure, LegendKeepsThePlotItsRoom)
{
    struct Row
    {
        QSize size;
        int count;
        bool parts;
        bool below;
        bool cut; // rows left out, counted in a last row
    };
    const Row rows[] = {
        {{900, 560}, 1, false, false, false}, {{900, 560}, 7, false, false, false},
        {{900, 560}, 42, false, false, true}, {{900, 560}, 42, true, false, false},
        {{640, 420}, 42, true, true, false},  {{1600, 900}, 12, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.size.width()) + " wide, " + std::to_string(row.count) +
                     (row.parts ? " curves with parts" : " curves"));
        const Figure figure = powerFigure(row.count, row.parts);
        const QSize size = row.size;
        const QRectF area = figurePlotArea(figure, size);
        // 60 % of the figure, or on a small one (whose margins alone take
        // more) 80 % of what the plot area would be without a legend.
        const QRectF bare = figurePlotArea(Figure(), size);
        EXPECT_GE(area.width() * area.height(),
                  std::min(0.6 * size.width() * size.height(), 0.8 * bare.width() * bare.height()));
        EXPECT_LE(size.width() - area.right(), size.width() / 3.0);
        const bool below = size.width() - area.right() < 20;
        EXPECT_EQ(below, row.below);
        const QImage image = figureImage(figure, size);
        // Beside: a column strip just right of the frame is white along the
        // plot area, and the legend's ink is right of it. Below: the legend's
        // ink is under the axis title.
        bool legendInk = false;
        if (below) {
            for (int y = int(area.bottom()) + 48; y < size.height() && !legendInk; ++y)
                for (int x = int(area.left()); x < int(area.right()); ++x)
                    legendInk |= !white(image.pixel(x, y));
        } else {
            const int strip = int(area.right()) + 4;
            for (int y = int(area.top()); y <= int(area.bottom()); ++y)
                ASSERT_TRUE(white(image.pixel(strip, y))) << "at y = " << y;
            for (int x = strip + 1; x < size.width() && !legendInk; ++x)
                for (int y = int(area.top()); y < int(area.top()) + 20; ++y)
                    legendInk |= !white(image.pixel(x, y));
        }
        EXPECT_TRUE(legendInk);
        const std::string svg = figureSvg(figure, size);
        EXPECT_EQ(svg.find(" more</text>") != std::string::npos, row.cut);
        if (row.parts)
            for (int k = 0; k < row.count; ++k) {
                const FigureCurve &curve = figure.curves[std::size_t(k)];
                EXPECT_NE(svg.find(">" + curve.firstPart + "<"), std::string::npos);
                EXPECT_NE(svg.find(">" + curve.secondPart + "<"), std::string::npos);
            }
    }
}

// Failed points and zero errors are left out: the line breaks there, while
// the same curve without them passes through the place.
// Figures stacked over the same range share their widest legend's width:
// a figure's own width does not depend on the width it was widened to, and
// a widened figure's plot area ends where that width starts, so aligning
// twice or in another order gives the same figures.
TEST(StudyFigure, WidenedLegendsAlign)
{
    const QSize size(900, 300);
    for (const int count : {1, 7, 42}) {
        SCOPED_TRACE(std::to_string(count) + " curves");
        Figure figure = powerFigure(count, false);
        const qreal own = figureLegendWidth(figure, size);
        for (const double widened : {0.0, 150.0, 280.0}) {
            figure.legendWidth = widened;
            EXPECT_EQ(figureLegendWidth(figure, size), own);
            if (widened > 0 && widened >= own) {
                EXPECT_EQ(figurePlotArea(figure, size).right(), std::floor(size.width() - widened));
            }
        }
    }
}

TEST(StudyFigure, FailuresAndZerosBreakTheLine)
{
    const QSize size(700, 450);
    const std::vector<double> widths = meshWidths(1E-6, 1, 61); // 0.1 decade apart
    Figure figure;
    FigureCurve curve;
    curve.name = "h";
    for (double h : widths)
        curve.points.push_back({h, h, false});
    figure.curves.push_back(curve);
    // The place halfway between points 20 and 21 (h = 1E-4 and 10^-3.9).
    const QPointF a = figurePlace(figure, size, widths[20], widths[20]);
    const QPointF b = figurePlace(figure, size, widths[21], widths[21]);
    const QPointF middle = (a + b) / 2;
    EXPECT_TRUE(inked(figureImage(figure, size), middle));

    struct Row
    {
        const char *what;
        bool failed;
        double error;
    };
    for (const Row &row : {Row{"failed", true, 1E-4}, Row{"zero", false, 0}}) {
        SCOPED_TRACE(row.what);
        Figure broken = figure;
        broken.curves[0].points[20].failed = row.failed;
        broken.curves[0].points[20].error = row.error;
        // The axes stay as they were, so the place is the same.
        EXPECT_EQ(figurePlace(broken, size, widths[21], widths[21]), b);
        EXPECT_FALSE(inked(figureImage(broken, size), middle));
    }
}

// The SVG holds the picture of the PNG: rendered at the same size, the
// two differ in few pixels (antialiasing of edges and text).
TEST(StudyFigure, SvgShowsThePngsPicture)
{
    const QSize size(800, 500);
    for (const bool logX : {true, false}) {
        SCOPED_TRACE(logX ? "log x" : "linear x");
        Figure figure = powerFigure(9);
        figure.logX = logX;
        std::string xTitle(logX ? "h" : "x");
        figure.xTitle.swap(xTitle); // (GCC 12 at -O3 warns wrongly on assigning "x")
        const QImage png = figureImage(figure, size);
        QSvgRenderer renderer(QByteArray::fromStdString(figureSvg(figure, size)));
        ASSERT_TRUE(renderer.isValid());
        QImage svg(size, QImage::Format_RGB32);
        svg.fill(Qt::white);
        {
            QPainter painter(&svg);
            renderer.render(&painter);
        }
        // A pixel differs when no pixel of the other picture within one
        // pixel of it comes close: a renderer's antialiasing of a frame
        // line across two pixels is no difference of content.
        const auto near = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = std::clamp(x + dx, 0, size.width() - 1);
                    const int v = std::clamp(y + dy, 0, size.height() - 1);
                    if (std::abs(qGray(png.pixel(x, y)) - qGray(svg.pixel(u, v))) <= 96)
                        return true;
                }
            return false;
        };
        int inkedPng = 0, different = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                inkedPng += !white(png.pixel(x, y));
                different += !near(x, y);
            }
        }
        EXPECT_GT(inkedPng, 5000);
        EXPECT_LT(different, inkedPng / 10);
    }
}

// Tick texts of a linear axis: as many decimals as the step needs, no "-0".
TEST(StudyFigure, LinearTickTexts)
{
    struct Row
    {
        double value, step;
        char separator;
        const char *text;
    };
    const Row rows[] = {
        {0.30000000000000004, 0.1, '.', "0.3"},
        {-1E-17, 0.1, '.', "0.0"},
        {2.5, 0.5, ',', "2,5"},
        {40, 20, '.', "40"},
        {-0.004, 0.002, '.', "-0.004"},
        {1E3, 1E3, '.', "1000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(linearTickText(row.value, row.step, row.separator), row.text);
    }
}
