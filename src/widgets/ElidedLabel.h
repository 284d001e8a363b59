#pragma once

#include <QLabel>
#include <QPainter>
#include <QStyle>

// A one-line label that never widens its window: its width is what the
// layout gives it, and a text too long for it is drawn cut with an ellipsis
// ("…"); text() and the tooltip keep the whole text.
class ElidedLabel : public QLabel
{
  public:
    explicit ElidedLabel(QWidget *parent = nullptr) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }

    void setText(const QString &text)
    {
        QLabel::setText(text);
        setToolTip(text);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};
