#include "display/ErrorAgainstHSvg.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QRect>
#include <QSvgGenerator>

#include "display/ErrorAgainstHPlot.h"

std::string errorAgainstHSvg(const HSweep &sweep, std::optional<double> meshH, QSize size,
                             char separator)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96); // one logical pixel is one CSS pixel
    generator.setTitle(QStringLiteral("Error against h"));
    {
        QPainter painter(&generator);
        paintErrorAgainstH(painter, QSizeF(size), sweep, meshH, separator);
    }
    return bytes.toStdString();
}
