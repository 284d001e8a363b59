#include "platform/VectorCanvas.h"

#include <algorithm>

VectorCanvas::VectorCanvas(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
}

void VectorCanvas::LineTo(int x, int y)
{
    const QPoint from = PenPos();
    MoveTo(x, y);
    if (from == QPoint(x, y))
        return;
    if (m_polylines.empty() || m_polylines.back().colour != m_pen ||
        m_polylines.back().points.back() != from)
        m_polylines.push_back({m_pen, {from}});
    m_polylines.back().points.emplace_back(x, y);
}

void VectorCanvas::setPixel(int x, int y, TColor colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    if (m_pixels.empty())
        m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), kUnset);
    m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = colour;
}

void VectorCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    // A frame over the whole surface covers everything drawn so far.
    if (x1 <= 0 && y1 <= 0 && x2 >= m_width && y2 >= m_height) {
        m_frames.clear();
        m_polylines.clear();
        m_pixels.clear();
    }
    m_frames.push_back({x1, y1, x2, y2, m_pen});
}

std::vector<VectorCanvas::Pixel> VectorCanvas::pixels() const
{
    std::vector<Pixel> result;
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        if (m_pixels[i] != kUnset)
            result.push_back({int(i % std::size_t(m_width)), int(i / std::size_t(m_width)),
                              TColor(m_pixels[i])});
    return result;
}
