#include "display/StudyFigurePdf.h"

#include <QPainter>

#include "display/PdfDocument.h"

std::string figurePdf(const Figure &figure, QSizeF pageMillimetres, int dpi)
{
    return pdfDocument(pageMillimetres, dpi, QString::fromStdString(figure.title),
                       [&](QPainter &painter, QSizeF size) { paintFigure(painter, figure, size); });
}

double figureTextScale(double points, int dpi)
{
    constexpr double kLabelPixels = 12, kPointsPerInch = 72;
    return points * dpi / kPointsPerInch / kLabelPixels;
}
