#pragma once

#include "platform/PlotCanvas.h"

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
