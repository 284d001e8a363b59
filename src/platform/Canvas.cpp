#include "platform/Canvas.h"

#include <QPainter>
#include <cmath>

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
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>(Width(), Height());
        m_canvas->setDevicePixelRatio(devicePixelRatioF());
    }
    return *m_canvas;
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_canvas)
        QPainter(this).drawImage(QPointF(0, 0), m_canvas->bitmap());
}
