#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <optional>
#include <string>

#include "compute/Sweep.h"

class QPainter;

// The picture of the main window's sweep over h (the batch command's plain
// --sweep-h --plot): log-log axes with decade ticks, the measured error
// curves (the first red, |D1(h) - G1(x)|, the second blue, |D2(h) - G2(x)|),
// their model lines in grey, the Mesh field's h as a dashed green line, the
// smallest error of each curve marked with its value, a legend, the x in
// the title line and a note on the points left out. Drawn with QPainter at
// any device pixel ratio, as an image or an SVG document.

// The picture's size by default, in logical pixels.
constexpr int kErrorAgainstHWidth = 820;
constexpr int kErrorAgainstHHeight = 560;

// The plot area of a picture of the given size in logical pixels: room for
// the title line and the legend above, the error decades on the left, the
// h decades, the axis title and the note below.
QRectF errorAgainstHPlotArea(QSizeF size);

// Paints the whole picture into a rectangle of the given size at the
// painter's origin. `meshH` is the Mesh field's h where it holds a positive
// number. Numbers are written with the given decimal separator.
void paintErrorAgainstH(QPainter &painter, QSizeF size, const ModelledSweep &sweep,
                        std::optional<double> meshH, char separator);

// The picture as an image of size * ratio device pixels, shown at `ratio`.
QImage errorAgainstHImage(const ModelledSweep &sweep, std::optional<double> meshH, QSize size,
                          qreal ratio, char separator);

// The h of the Mesh line for the Mesh field's text: its value, converted as
// the fields are, where that is a positive number; empty (no line) for any
// other text.
std::optional<double> meshLineWidth(const std::string &meshText, char separator);

// A decade's label: decadeText(-16) gives "1E-16", decadeText(0) "1E0".
std::string decadeText(int exponent);

// The mark of a best h, UTF-8: "best h ≈ 6.1E-006, error 2.3E-011".
std::string bestHText(const BestH &best, char separator);

// The note under the plot: "Points left out (computation failed): 3 of 400".
std::string leftOutNote(const ModelledSweep &sweep);

// The text a click puts into the Mesh field: h rounded to two significant
// digits through its decimal text, then written as the fields write a
// number. meshTextFor(6.0827e-6, '.') gives "6.1E-6".
std::string meshTextFor(double h, char separator);
