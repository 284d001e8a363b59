#include "display/PdfDocument.h"

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
constexpr double kMillimetresPerInch = 25.4;

// Overwrites the date after each `key` in place with `fixed`'s characters,
// one for one, so that the length of the document and the offsets of its
// cross-reference table stay as they are.
void fixDates(QByteArray &bytes, const QByteArray &key, const QByteArray &fixed)
{
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
        const qsizetype start = at + key.size();
        for (qsizetype k = 0; k < fixed.size() && start + k < bytes.size(); ++k) {
            const char was = bytes[start + k];
            const char now = fixed[k];
            // Only digits change: the separators and the zone's form stay.
            if (was >= '0' && was <= '9' && now >= '0' && now <= '9')
                bytes[start + k] = now;
        }
    }
}
} // namespace

QSizeF pageMillimetres(QSizeF pixels, int dpi)
{
    return pixels * (kMillimetresPerInch / dpi);
}

std::string pdfDocument(QSizeF pageMillimetres, int dpi, const QString &title,
                        const std::function<void(QPainter &, QSizeF size)> &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(dpi);
        writer.setPageLayout(QPageLayout(QPageSize(pageMillimetres, QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setCreator(QStringLiteral("Slopewise"));
        writer.setTitle(title);
        QPainter painter(&writer);
        paint(painter, QSizeF(writer.width(), writer.height()));
    }
    // The info dictionary's date "D:20261218023000" and the metadata's
    // "2026-12-18T02:30:00" become the first day of 2000, same length.
    fixDates(bytes, "/CreationDate (D:", "20000101000000000");
    fixDates(bytes, "<xmp:CreateDate>", "2000-01-01T00:00:00+00:00");
    fixDates(bytes, "<xmp:ModifyDate>", "2000-01-01T00:00:00+00:00");
    fixDates(bytes, "<xmp:MetadataDate>", "2000-01-01T00:00:00+00:00");
    return bytes.toStdString();
}
