#pragma once

#include <QImage>
#include <string>
#include <string_view>

// What a plot pane's picture is saved as.

// The image as the bytes of a PNG file.
std::string pngBytes(const QImage &image);

// True when the file name asks for SVG ("plot.svg", "PLOT.SVG"); every other
// name is written as PNG.
bool isSvgName(std::string_view fileName);

// True when the file name ends in ".png" or ".svg", in any case.
bool isImageName(std::string_view fileName);

// True when the file name asks for PDF ("plot.pdf", "PLOT.PDF").
bool isPdfName(std::string_view fileName);
