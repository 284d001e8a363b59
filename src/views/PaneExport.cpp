#include "views/PaneExport.h"

#include <QBuffer>
#include <QStringList>

QImage paneImage(const TCanvas &canvas)
{
    QImage image = canvas.bitmap().copy();
    image.setDevicePixelRatio(1);
    return image;
}

std::string pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

bool isSvgName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

std::string listingFileText(const QString &plainText)
{
    if (plainText.isEmpty())
        return {};
    std::string text = plainText.toStdString();
    text += '\n';
    return text;
}

void TeeCanvas::follow(PlotCanvas &canvas) const
{
    canvas.setPenColor(m_pen);
    canvas.MoveTo(m_x, m_y);
}

void TeeCanvas::LineTo(int x, int y)
{
    follow(m_first);
    m_first.LineTo(x, y);
    follow(m_second);
    m_second.LineTo(x, y);
    MoveTo(x, y);
}

void TeeCanvas::setPixel(int x, int y, TColor colour)
{
    m_first.setPixel(x, y, colour);
    m_second.setPixel(x, y, colour);
}

void TeeCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    follow(m_first);
    m_first.Rectangle(x1, y1, x2, y2);
    follow(m_second);
    m_second.Rectangle(x1, y1, x2, y2);
}
