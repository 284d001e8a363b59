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

namespace {
// `ending` in lower case.
bool endsWith(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - ending.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}
} // namespace

bool isSvgName(std::string_view name)
{
    return endsWith(name, ".svg");
}

bool isImageName(std::string_view name)
{
    return endsWith(name, ".svg") || endsWith(name, ".png");
}

bool isPdfName(std::string_view name)
{
    return endsWith(name, ".pdf");
}
