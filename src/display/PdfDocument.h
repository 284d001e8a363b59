#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <string>

class QPainter;

// A PDF document of one page of the given size in millimetres (in whole
// points, as Qt writes pages: 160 x 100 mm gives 454 x 283), without
// margins, holding what `paint` draws into a rectangle of `size` logical
// pixels at the painter's origin: the page at `dpi` logical pixels an inch
// (160 x 100 mm at 300 dpi is 1890 x 1181 pixels). Lines and text stay
// vectors, the fonts' glyphs are embedded. The document names `title` and
// the program as its creator, and carries a fixed creation date, so that
// the same picture gives the same bytes at any time.
std::string pdfDocument(QSizeF pageMillimetres, int dpi, const QString &title,
                        const std::function<void(QPainter &, QSizeF size)> &paint);

// The page size in millimetres of a picture of `pixels` at `dpi`:
// 1920 x 1080 pixels at 96 dpi are 508 x 285.75 mm.
QSizeF pageMillimetres(QSizeF pixels, int dpi);
