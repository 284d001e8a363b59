#pragma once

#include <QSize>
#include <optional>
#include <string>

#include "compute/Sweep.h"

// The picture of a sweep over h as an SVG document (UTF-8): the very painting
// of paintErrorAgainstH at the given size in logical pixels, recorded as
// lines and text instead of pixels. Needs Qt Svg, which only the programs'
// image files use, so it sits in a library of its own.
std::string errorAgainstHSvg(const ModelledSweep &sweep, std::optional<double> meshH, QSize size,
                             char separator);
