#include "display/PaneDescription.h"

QString paneName(const QString &quantity, const QString &axis)
{
    return quantity.trimmed() + QStringLiteral(" against ") + axis.trimmed();
}

QString paneDescription(const PaneLabels &labels, const PlotOptions &style)
{
    const QString xMin = labels.xMin.trimmed(), xMax = labels.xMax.trimmed();
    const QString valueMin = labels.valueMin.trimmed(), valueMax = labels.valueMax.trimmed();
    if (xMin.isEmpty() || xMax.isEmpty() || valueMin.isEmpty() || valueMax.isEmpty())
        return QStringLiteral("The pane is empty");
    const QString quantity = style.logScale ? QStringLiteral("-log10 ") + labels.quantity.trimmed()
                                            : labels.quantity.trimmed();
    return QStringLiteral("%1 from %2 to %3; %4 from %5 to %6, %7, %8")
        .arg(labels.axis.trimmed(), xMin, xMax, quantity, valueMin, valueMax,
             style.logScale ? QStringLiteral("log scale") : QStringLiteral("linear scale"),
             style.lines ? QStringLiteral("lines") : QStringLiteral("pixels"));
}
