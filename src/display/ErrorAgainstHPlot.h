#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>
#include <string>

#include "compute/Sweep.h"

class QPainter;

// The picture of a sweep over h: log-log axes with decade ticks, the two
// measured error curves (red for f', blue for f''), the four model lines in
// grey, the Mesh field's h as a dashed green line, the best h of each curve
// marked with its value, a legend, the x in the title line and a note on
// the points left out. Drawn with QPainter, so the same function paints the
// window at any device pixel ratio and an image for a file.

// The view's size as it opens, in logical pixels; the batch command's
// picture has it by default.
constexpr int kErrorAgainstHWidth = 820;
constexpr int kErrorAgainstHHeight = 560;

// The plot area of a picture of the given size in logical pixels: room for
// the title line and the legend above, the error decades on the left, the
// h decades, the axis title and the note below.
QRectF errorAgainstHPlotArea(QSizeF size);

// Paints the whole picture into a rectangle of the given size at the
// painter's origin. `meshH` is the Mesh field's h where it holds a positive
// number. Numbers are written with the given decimal separator.
void paintErrorAgainstH(QPainter &painter, QSizeF size, const HSweep &sweep,
                        std::optional<double> meshH, char separator);

// The picture as an image of size * ratio device pixels, shown at `ratio`.
QImage errorAgainstHImage(const HSweep &sweep, std::optional<double> meshH, QSize size, qreal ratio,
                          char separator);

// The mesh width at a place in the picture, along the log h axis; empty
// outside the plot area or when the sweep has fewer than two widths.
std::optional<double> meshWidthAt(QSizeF size, const HSweep &sweep, QPointF place);

// The horizontal place of a mesh width in the picture (for tests and marks).
double placeOfMeshWidth(QSizeF size, const HSweep &sweep, double h);

// The h of the Mesh line for the Mesh field's text: its value, converted as
// the fields are, where that is a positive number; empty (no line) for any
// other text.
std::optional<double> meshLineWidth(const std::string &meshText, char separator);

// A decade's label: decadeText(-16) gives "1E-16", decadeText(0) "1E0".
std::string decadeText(int exponent);

// The mark of a best h, UTF-8: "best h ≈ 6.1E-006, error 2.3E-011".
std::string bestHText(const BestH &best, char separator);

// The note under the plot: "Points left out (computation failed): 3 of 400".
std::string leftOutNote(const HSweep &sweep);

// The text a click puts into the Mesh field: h rounded to two significant
// digits through its decimal text, then written as the fields write a
// number. meshTextFor(6.0827e-6, '.') gives "6.1E-6".
std::string meshTextFor(double h, char separator);
