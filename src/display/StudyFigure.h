#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "compute/CurveSummary.h"
#include "experiments/CurveLook.h"

class QPainter;

// A figure of error curves: errors on a log axis against h (log axis) or
// against x (linear axis), decade ticks with labels 1E-16 ... 1E0, grid
// lines, axis titles, a title line and a legend in a column beside the plot
// area, so that it never covers a curve. Each curve has a colour and a dash
// pattern of its own (colour for one property, dash for another), so curves
// stay apart in greyscale too; model curves are thin grey lines. Failed
// points and errors of 0 (no logarithm) are left out: the line breaks
// there. A function over plain data with a size, painted with QPainter onto
// any device, so the PNG and the SVG hold the same picture.

// How one curve is drawn: a colour and a dash pattern, or a thin grey
// model line.
struct CurveStyle
{
    CurveStyle() = default;
    // A row's colour and dash: its formula's colour and its precision's
    // dash, a selector's colour.
    CurveStyle(Rgb colour, Dash dash) : colour(colour), dash(dash) {}

    Rgb colour = kBlue;
    Dash dash = kSolid;
    // A grey model curve; dashed, the floor the measured noise predicts.
    bool model = false;
    // A kept curve, drawn thin and pale behind the present ones.
    bool faded = false;
};

struct FigureCurve
{
    std::string name; // the legend's text (UTF-8)
    std::vector<CurvePoint> points;
    CurveStyle style;
    // What the curve is, in two parts and what follows them in its name
    // ("f′ central", "binary64", ": slope 2.00"), so that a crowded legend
    // can name a shared part once, or a colour and a dash each once. Empty
    // parts: the curve is only ever listed by its name.
    std::string firstPart = {}, secondPart = {}, detail = {};
    // The name of its column in the data ("central/binary64",
    // "kept1:central/binary64"); empty: its name.
    std::string column = {};
    // The significant digits of its errors in the data: its precision's
    // (PrecisionInfo::valueDigits), a Double's 17 for a curve of Doubles.
    int digits = 17;
};

// A point marked on a curve in its colour: a filled dot (a measured best
// h) or a hollow diamond (a model optimum). The legend explains the shapes.
struct FigureMark
{
    double x = 0;
    WideReal error = 0;
    Rgb colour;
    bool hollow = false;
};

// A dashed vertical line across the plot area at x (the Mesh field's h, the
// chosen x), named in the legend.
struct FigureLine
{
    double x = 0;
    std::string name;
};

// A shaded band across the plot (the range of good h at each x) with its
// centre line (the best h); a failed centre point leaves a gap in both.
// low, centre.error and high are the band's values at centre[k].h.
struct FigureBand
{
    std::string name;       // the legend's text for the shaded band
    std::string centreName; // the legend's and the read-out's for the centre line
    std::vector<CurvePoint> centre;
    std::vector<double> low, high;
};

struct Figure
{
    std::string title;        // UTF-8, e.g. "sin x, f', x = 1"
    std::string xTitle = "h"; // the horizontal axis' title
    std::string yTitle = "error";
    bool logX = true;     // false: x on a linear axis
    char separator = '.'; // of the linear axis' numbers
    std::vector<FigureCurve> curves;
    std::vector<FigureMark> marks;
    // What the legend calls the filled dots.
    std::string dotName = "best h (measured)";
    std::vector<FigureLine> lines;
    std::vector<FigureBand> bands;
    // Failed points of the present curves are marked by a cross in the
    // curve's colour in a strip at the bottom of the plot area, a row per
    // curve that has any, rather than only left out. A curve that failed at
    // every point gets no row: a full row of crosses tells nothing its
    // legend entry cannot.
    bool markFailures = false;
    // The legend's least width (logical pixels), so that figures stacked
    // above each other can share their plot area's left and right edge.
    double legendWidth = 0;
    // Every text of the figure (title, labels, legend) and the room kept
    // for it is this many times its size at 1: a projector's 150 %, a
    // handout's font size.
    double textScale = 1;
    // The range across drawn when no curve has a point to draw (log10 h or
    // x), and why nothing is drawn, said in the plot area.
    double emptyFrom = -16, emptyTo = 0;
    std::string emptyText;
    // What the data's comment lines say before its table: the program and
    // its version, the function, the derivatives, where.
    std::vector<std::string> dataNotes;
    // What the read-out adds after the curves' values at any point: the
    // noise measured at x in each precision.
    std::vector<std::string> readoutNotes;
};

// A row's colour as the figures paint it.
QColor toQColor(Rgb colour);

// The width the figure's legend takes beside the plot area at this size
// (its gap included; 0 without a legend or with the legend below the plot),
// before legendWidth widens it.
qreal figureLegendWidth(const Figure &figure, QSizeF size);

// The plot area of a figure of the given size (logical pixels): room for the
// title above, the error labels left, the x labels and title below, and the
// legend. The legend stands in columns on the right while it takes at most a
// third of the width; else it goes below the plot, then names shared parts
// once, then is cut short ("… 5 more"), so that the plot area keeps at least
// 60 % of the figure.
QRectF figurePlotArea(const Figure &figure, QSizeF size);

// Paints the figure into a rectangle of the given size at the painter's
// origin.
void paintFigure(QPainter &painter, const Figure &figure, QSizeF size);

// The figure as an image of the given size, on white.
QImage figureImage(const Figure &figure, QSize size);

// The place of a point (x, error) in the picture, for tests and marks; the
// same axes as paintFigure uses.
QPointF figurePlace(const Figure &figure, QSizeF size, double x, double error);

// The height of row `row` (0 the lowest) of the failure strip in a plot
// area.
qreal failureStripY(const QRectF &area, int row);

// The x (h on a log axis) at a horizontal place in the plot area; empty
// left or right of the area.
std::optional<double> figureValueAt(const Figure &figure, QSizeF size, qreal place);

// A tick's text on a linear axis: the shortest decimal that names the tick
// (linearTickText(0.30000000000000004, 0.1, '.') gives "0.3").
std::string linearTickText(double value, double step, char separator);
