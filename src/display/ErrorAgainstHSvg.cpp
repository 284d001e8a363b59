#include "display/ErrorAgainstHSvg.h"

#include <QPainter>

#include "display/ErrorAgainstHPlot.h"
#include "display/SvgDocument.h"

std::string errorAgainstHSvg(const ModelledSweep &sweep, std::optional<double> meshH, QSize size,
                             char separator)
{
    return svgDocument(size, QStringLiteral("Error against h"), [&](QPainter &painter) {
        paintErrorAgainstH(painter, QSizeF(size), sweep, meshH, separator);
    });
}
