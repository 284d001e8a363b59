#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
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
// formulas in six precisions, and a model line.
Figure powerFigure(int count)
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

// The legend stands beside the plot area, whatever the number of curves:
// nothing is drawn between the plot area and the legend, and the area
// keeps a useful width.
TEST(StudyFigure, LegendBesideThePlotArea)
{
    const QSize size(900, 560);
    for (int count : {1, 7, 42}) {
        SCOPED_TRACE(count);
        const Figure figure = powerFigure(count);
        const QRectF area = figurePlotArea(figure, size);
        EXPECT_GT(area.width(), 200);
        EXPECT_LT(area.right(), size.width());
        const QImage image = figureImage(figure, size);
        // A column strip just right of the frame: white along the plot area
        // (the last decade's label below it may reach across).
        const int strip = int(area.right()) + 4;
        for (int y = int(area.top()); y <= int(area.bottom()); ++y)
            ASSERT_TRUE(white(image.pixel(strip, y))) << "at y = " << y;
        // The legend is drawn: ink right of the strip.
        bool legendInk = false;
        for (int x = strip + 1; x < size.width() && !legendInk; ++x)
            for (int y = int(area.top()); y < int(area.top()) + 20; ++y)
                legendInk |= !white(image.pixel(x, y));
        EXPECT_TRUE(legendInk);
    }
}

// Failed points and zero errors are left out: the line breaks there, while
// the same curve without them passes through the place.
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
        int inkedPng = 0, different = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = png.pixel(x, y), s = svg.pixel(x, y);
                inkedPng += !white(p);
                different += std::abs(qGray(p) - qGray(s)) > 96;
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
