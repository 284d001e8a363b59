#include "widgets/Canvas.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <cmath>

namespace {
// Assistive technologies see a pane as an image (a graphic): its accessible
// name and description are the widget's, set by the window that shows it.
QAccessibleInterface *paneInterface(const QString &, QObject *object)
{
    if (auto *pane = dynamic_cast<TImage *>(object))
        return new QAccessibleWidget(pane, QAccessible::Graphic);
    return nullptr;
}
} // namespace

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    static const bool paneInterfaceInstalled = [] {
        QAccessible::installFactory(paneInterface);
        return true;
    }();
    (void)paneInterfaceInstalled;
}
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
