#include "views/PaneExport.h"

#include <QStringList>

QImage paneImage(const TCanvas &canvas)
{
    QImage image = canvas.bitmap().copy();
    image.setDevicePixelRatio(1);
    return image;
}

std::string listingFileText(const QString &plainText)
{
    if (plainText.isEmpty())
        return {};
    std::string text = plainText.toStdString();
    text += '\n';
    return text;
}
