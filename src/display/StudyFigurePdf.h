#pragma once

#include <QSizeF>
#include <string>

#include "display/StudyFigure.h"

// The figure as a PDF document of one page of the given size in
// millimetres: the painting of paintFigure at the page's size in pixels at
// `dpi` (its texts' pixels are pixels at that resolution), as vectors with
// the fonts embedded.
std::string figurePdf(const Figure &figure, QSizeF pageMillimetres, int dpi);

// The text scale that gives the figure's labels (12 pixels at scale 1)
// `points` points on a page of `dpi` pixels an inch: 9 pt at 300 dpi is
// 37.5 pixels, a scale of 3.125.
double figureTextScale(double points, int dpi);
