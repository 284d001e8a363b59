#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

// Colours as 0x00BBGGRR values.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;

// A drawing surface over a bitmap of fixed size: a pen colour, the white
// brush and a current position. Drawing outside the bitmap has no effect.
class TCanvas
{
public:
    TCanvas(int width, int height); // a white bitmap

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &bitmap() const { return m_image; }

    TColor penColor() const { return m_pen; }
    void setPenColor(TColor colour) { m_pen = colour; }

    // Sets the current position; draws nothing.
    void MoveTo(int x, int y);
    // A straight line one pixel wide in the pen colour from the current
    // position up to, but not including, (x, y); then (x, y) is the current
    // position. A line to the current position draws nothing.
    void LineTo(int x, int y);
    // Sets one pixel; nothing happens outside the bitmap.
    void setPixel(int x, int y, TColor colour);
    TColor pixel(int x, int y) const;
    // Outline in the pen colour, inside filled with the brush. Covers columns
    // x1 to x2 - 1 and rows y1 to y2 - 1.
    void Rectangle(int x1, int y1, int x2, int y2);

private:
    QImage m_image;
    TColor m_pen = clBlack;
    int m_x = 0;
    int m_y = 0;
};

// An image pane. Its canvas is created on first use as a white bitmap of the
// pane's current size in device pixels, and shown unscaled from the top-left.
class TImage : public QWidget
{
public:
    explicit TImage(QWidget *parent = nullptr);
    ~TImage() override;

    TCanvas &Canvas();
    bool hasCanvas() const { return m_canvas != nullptr; }
    // The pane's size in device pixels: the size of the bitmap it draws on.
    int Width() const;
    int Height() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};
