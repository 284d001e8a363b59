#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "platform/Canvas.h"

// What leaves the program from a plot pane or the listing: the pane's bitmap
// as an image, the bytes of a PNG file, the listing as a text file, and a
// canvas that draws on two canvases at once.

// The pane's bitmap pixel for pixel, at a device pixel ratio of 1: a pane
// shown at ratio 2 gives its bitmap of twice its logical size, unscaled.
QImage paneImage(const TCanvas &canvas);

// The image as a PNG file.
std::string pngBytes(const QImage &image);

// True when the file name asks for SVG ("plot.svg", "PLOT.SVG"); every other
// name is written as PNG.
bool isSvgName(const QString &fileName);

// The memo's text as a file: each line (block) as UTF-8 followed by LF.
// "a\nb" gives "a\nb\n", "" gives "" (an empty memo shows no line), and "\n"
// two empty lines "\n\n".
std::string listingFileText(const QString &plainText);

// A canvas that passes every drawing call to two canvases, with its own pen
// colour and current position: after any sequence of calls both hold what
// each would hold had the calls been made on it alone.
class TeeCanvas final : public PlotCanvas
{
  public:
    // Both canvases must have the tee's size and outlive it.
    // The tee starts with the first canvas's pen colour and position.
    TeeCanvas(PlotCanvas &first, PlotCanvas &second) : m_first(first), m_second(second)
    {
        PlotCanvas::setPenColor(first.penColor());
        PlotCanvas::MoveTo(first.PenPos().x(), first.PenPos().y());
    }

    int Width() const override { return m_first.Width(); }
    int Height() const override { return m_first.Height(); }
    // The pen colour and the current position are set on both canvases too,
    // so each ends as if drawn on alone.
    void setPenColor(TColor colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void setPixel(int x, int y, TColor colour) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;

  private:
    PlotCanvas &m_first;
    PlotCanvas &m_second;
};
