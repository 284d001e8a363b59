#include "display/PaneFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cctype>

std::string pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

bool isSvgName(std::string_view name)
{
    constexpr std::string_view ending = ".svg";
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - ending.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}
