#include "platform/Canvas.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace {
QRgb toRgb(TColor c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
TColor fromRgb(QRgb c)
{
    return TColor(qRed(c)) | TColor(qGreen(c)) << 8 | TColor(qBlue(c)) << 16;
}
} // namespace

TCanvas::TCanvas(int width, int height) : m_image(width, height, QImage::Format_RGB32)
{
    m_image.fill(toRgb(clWhite));
}

void TCanvas::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
}

void TCanvas::LineTo(int x, int y)
{
    // Bresenham from the current position, omitting the end pixel.
    const int dx = std::abs(x - m_x), dy = std::abs(y - m_y);
    const int sx = x > m_x ? 1 : -1, sy = y > m_y ? 1 : -1;
    int px = m_x, py = m_y;
    const int steps = std::max(dx, dy);
    int err = (dx > dy ? dx : -dy) / 2;
    for (int k = 0; k < steps; ++k) {
        setPixel(px, py, m_pen);
        const int e = err;
        if (e > -dx) { err -= dy; px += sx; }
        if (e < dy) { err += dx; py += sy; }
    }
    m_x = x;
    m_y = y;
}

void TCanvas::setPixel(int x, int y, TColor colour)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return;
    reinterpret_cast<QRgb *>(m_image.scanLine(y))[x] = toRgb(colour);
}

TColor TCanvas::pixel(int x, int y) const
{
    return fromRgb(m_image.pixel(x, y));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
            setPixel(x, y, edge ? m_pen : clWhite);
        }
}

TImage::TImage(QWidget *parent) : QWidget(parent) {}
TImage::~TImage() = default;

int TImage::Width() const
{
    return int(std::lround(width() * devicePixelRatioF()));
}

int TImage::Height() const
{
    return int(std::lround(height() * devicePixelRatioF()));
}

TCanvas &TImage::Canvas()
{
    if (!m_canvas)
        m_canvas = std::make_unique<TCanvas>(Width(), Height());
    return *m_canvas;
}

void TImage::paintEvent(QPaintEvent *)
{
    if (!m_canvas)
        return;
    QImage image = m_canvas->bitmap();
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter(this).drawImage(0, 0, image);
}
