#pragma once

#include <cstdint>
#include <vector>

#include "platform/Canvas.h"

// A plot canvas that records what is drawn as vector shapes instead of
// pixels, for pictures that scale (SVG). The coordinates are those of the
// bitmap the same calls would fill: pixel (x, y) is the unit square from
// (x, y) to (x + 1, y + 1), and a line runs between pixel centres.
class VectorCanvas final : public PlotCanvas
{
  public:
    VectorCanvas(int width, int height);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

    // Lines that join end to start in one colour are kept as one polyline.
    void LineTo(int x, int y) override;
    // Only the last colour of each pixel inside the surface is kept, so a
    // plot of millions of points keeps at most one shape per pixel.
    void setPixel(int x, int y, TColor colour) override;
    // A frame over the whole surface (the reset) drops everything drawn
    // before it; frames lie beneath the lines and pixels drawn after them.
    void Rectangle(int x1, int y1, int x2, int y2) override;

    struct Frame
    {
        int x1, y1, x2, y2;
        TColor colour;
    };
    struct Polyline
    {
        TColor colour;
        std::vector<QPoint> points; // at least two
    };
    struct Pixel
    {
        int x, y;
        TColor colour;
    };

    const std::vector<Frame> &frames() const { return m_frames; }
    const std::vector<Polyline> &polylines() const { return m_polylines; }
    // The pixels set, row by row.
    std::vector<Pixel> pixels() const;

  private:
    static constexpr std::uint32_t kUnset = 0xFFFFFFFF;

    int m_width;
    int m_height;
    std::vector<Frame> m_frames;
    std::vector<Polyline> m_polylines;
    std::vector<std::uint32_t> m_pixels; // width * height colours once one is set
};
