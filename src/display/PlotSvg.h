#pragma once

#include <string>

#include "platform/VectorCanvas.h"

// The texts around a plot pane: its caption left of it, its extremes left of
// its top and bottom edges, its x range under its left and right edges.
// Leading and trailing blanks are not shown.
struct PaneTexts
{
    std::string caption, max, min, xmin, xmax;
};

// A whole SVG document (UTF-8) of one pane as vectors: the pane at its own
// coordinates, clipped to its size, with the frame, the polylines and the
// single pixels the canvas recorded, and the texts around it.
std::string paneSvg(const VectorCanvas &canvas, const PaneTexts &texts);
