/*
 * Turns a pane's bitmap into an image or PNG bytes and the listing into file text, and repeats
 * each drawing call on two canvases, so that one run of the drawing code fills both.
 */
#include "views/PaneExport.h"

#include <QBuffer>
#include <QStringList>

QImage paneImage(const TCanvas &canvas)
{
    QImage image = canvas.bitmap().copy();
    // Set on the copy, so the pane's own bitmap keeps its ratio.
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

void TeeCanvas::setPenColor(TColor colour)
{
    PlotCanvas::setPenColor(colour);
    m_first.setPenColor(colour);
    m_second.setPenColor(colour);
}

void TeeCanvas::MoveTo(int x, int y)
{
    PlotCanvas::MoveTo(x, y);
    m_first.MoveTo(x, y);
    m_second.MoveTo(x, y);
}

void TeeCanvas::LineTo(int x, int y)
{
    // The base class only has its pen position moved to the line's end; the two targets draw the
    // line.
    PlotCanvas::MoveTo(x, y);
    m_first.LineTo(x, y);
    m_second.LineTo(x, y);
}

void TeeCanvas::setPixel(int x, int y, TColor colour)
{
    m_first.setPixel(x, y, colour);
    m_second.setPixel(x, y, colour);
}

void TeeCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    m_first.Rectangle(x1, y1, x2, y2);
    m_second.Rectangle(x1, y1, x2, y2);
}
