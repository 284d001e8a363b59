#include "display/ErrorAgainstHPlot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "display/PlotText.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

namespace {
// Margins around the plot area, in logical pixels.
constexpr qreal kLeft = 62, kRight = 26, kTop = 54, kBottom = 64;

const QColor kRed(220, 0, 0), kBlue(0, 0, 230), kGrey(150, 150, 150), kGreen(0, 140, 0),
    kGrid(228, 228, 228);

// The log10 range of the widths across, and the error decades from the
// bottom edge to the top edge. The bottom edge lies a whole decade below
// the smallest non-zero error, so that an error of exactly 0, drawn on the
// bottom edge, stands apart from every other value.
struct Axes
{
    QRectF area;
    double hLow = -16, hHigh = 0;
    int eLow = -20, eHigh = 0;

    qreal xOf(double log10h) const
    {
        return area.left() + (log10h - hLow) / (hHigh - hLow) * area.width();
    }
    qreal yOf(double log10e) const
    {
        return area.bottom() - (log10e - eLow) / (eHigh - eLow) * area.height();
    }
    qreal yOfError(double error) const
    {
        return error > 0 ? yOf(std::log10(error)) : area.bottom();
    }
    QPointF at(double h, double error) const { return {xOf(std::log10(h)), yOfError(error)}; }
    // Two pixels more than the frame, so that zeros on the bottom edge show.
    QRectF clip() const { return area.adjusted(-2, -2, 2, 2); }
};

Axes axesFor(QSizeF size, const ModelledSweep &sweep)
{
    Axes axes;
    axes.area = errorAgainstHPlotArea(size);
    const std::vector<double> &widths = sweep.widths;
    if (widths.size() >= 2 && widths.front() > 0 && widths.back() > widths.front()) {
        axes.hLow = std::log10(widths.front());
        axes.hHigh = std::log10(widths.back());
    }
    double low = INFINITY, high = -INFINITY;
    for (const ModelledCurve &curve : sweep.curves) {
        for (const CurvePoint &p : curve.points) {
            if (!p.failed && p.error > 0) {
                low = std::min(low, std::log10(p.error));
                high = std::max(high, std::log10(p.error));
            }
        }
    }
    if (low <= high) {
        axes.eLow = static_cast<int>(std::floor(low)) - 1;
        axes.eHigh = std::max(static_cast<int>(std::ceil(high)), axes.eLow + 2);
    }
    return axes;
}

bool multipleOf(int value, int step)
{
    return value % step == 0;
}

void drawGridAndAxes(QPainter &painter, const Axes &axes)
{
    const QRectF &area = axes.area;
    painter.setFont(plotFont(12));
    const QFontMetricsF metrics(painter.font());

    const int hFirst = static_cast<int>(std::ceil(axes.hLow - 1e-9));
    const int hLast = static_cast<int>(std::floor(axes.hHigh + 1e-9));
    const qreal hSpacing = area.width() / (axes.hHigh - axes.hLow);
    const int hStep = labelStep(hSpacing, metrics.horizontalAdvance(QStringLiteral("1E-16")) + 8);
    const int eStep = labelStep(area.height() / (axes.eHigh - axes.eLow), metrics.height() + 2);

    painter.setPen(QPen(kGrid, 1));
    for (int k = hFirst; k <= hLast; ++k)
        painter.drawLine(QPointF(axes.xOf(k), area.top()), QPointF(axes.xOf(k), area.bottom()));
    for (int e = axes.eLow; e <= axes.eHigh; ++e)
        painter.drawLine(QPointF(area.left(), axes.yOf(e)), QPointF(area.right(), axes.yOf(e)));

    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    for (int k = hFirst; k <= hLast; ++k) {
        const qreal x = axes.xOf(k);
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        if (!multipleOf(k, hStep))
            continue;
        const QRectF box(x - 40, area.bottom() + 5, 80, metrics.height());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(decadeText(k)));
    }
    for (int e = axes.eLow; e <= axes.eHigh; ++e) {
        const qreal y = axes.yOf(e);
        painter.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
        const bool bottom = e == axes.eLow;
        if (!bottom && (!multipleOf(e, eStep) || e - axes.eLow < eStep))
            continue;
        // The bottom edge is where an error of exactly 0 is drawn.
        const QString label = bottom ? QStringLiteral("0") : QString::fromStdString(decadeText(e));
        const QRectF box(0, y - metrics.height() / 2, area.left() - 6, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    }

    painter.drawText(
        QRectF(area.left(), area.bottom() + 5 + metrics.height(), area.width(), metrics.height()),
        Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("h"));
    painter.save();
    painter.translate(2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("error"));
    painter.restore();
}

// The part of a line inside a rectangle (Liang-Barsky); empty when none is.
std::optional<QLineF> clippedTo(const QRectF &box, const QLineF &line)
{
    qreal t0 = 0, t1 = 1;
    const qreal dx = line.dx(), dy = line.dy();
    const qreal p[] = {-dx, dx, -dy, dy};
    const qreal q[] = {line.x1() - box.left(), box.right() - line.x1(), line.y1() - box.top(),
                       box.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return std::nullopt;
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}

// A polyline through the given points, broken where a point is missing; a
// point standing alone between missing ones is drawn as a dot. The segments
// are drawn as separate lines with round caps: stroking the noisy curves as
// one polyline with joins takes four times as long. The lines are cut to
// `clip` here rather than left to the painter's clipping, which an SVG
// generator does not record.
void drawBroken(QPainter &painter, const std::vector<std::optional<QPointF>> &points,
                const QRectF &clip)
{
    std::vector<QLineF> lines;
    lines.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!points[k])
            continue;
        const bool before = k > 0 && points[k - 1];
        const bool after = k + 1 < points.size() && points[k + 1];
        if (after) {
            if (const std::optional<QLineF> inside = clippedTo(clip, {*points[k], *points[k + 1]}))
                lines.push_back(*inside);
        } else if (!before && clip.contains(*points[k])) {
            painter.drawEllipse(*points[k], 1.2, 1.2);
        }
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void drawModels(QPainter &painter, const Axes &axes, const ModelledSweep &sweep)
{
    using Member = std::vector<std::optional<double>> ModelledCurve::*;
    painter.setPen(QPen(kGrey, 0.8, Qt::SolidLine, Qt::RoundCap));
    for (const ModelledCurve &curve : sweep.curves) {
        for (const Member member : {&ModelledCurve::truncation, &ModelledCurve::roundOff}) {
            std::vector<std::optional<QPointF>> points;
            for (std::size_t k = 0; k < sweep.widths.size(); ++k) {
                const std::optional<double> &value = (curve.*member)[k];
                // A model of 0 (sin x = 0 or cos x = 0) has no place on a log scale.
                if (value && *value > 0)
                    points.emplace_back(axes.at(sweep.widths[k], *value));
                else
                    points.emplace_back();
            }
            drawBroken(painter, points, axes.clip());
        }
    }
}

// The colour of the c-th curve: red, blue, then round again.
QColor curveColour(std::size_t c)
{
    return c % 2 == 0 ? kRed : kBlue;
}

void drawCurves(QPainter &painter, const Axes &axes, const ModelledSweep &sweep)
{
    for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
        std::vector<std::optional<QPointF>> points;
        for (const CurvePoint &p : sweep.curves[c].points) {
            if (p.failed)
                points.emplace_back();
            else
                points.emplace_back(axes.at(p.at, p.error));
        }
        painter.setPen(QPen(curveColour(c), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawBroken(painter, points, axes.clip());
    }
}

void drawMeshLine(QPainter &painter, const Axes &axes, std::optional<double> meshH)
{
    if (!meshH || !(*meshH > 0))
        return;
    const qreal x = axes.xOf(std::log10(*meshH));
    if (x < axes.area.left() || x > axes.area.right())
        return;
    painter.setPen(QPen(kGreen, 1.2, Qt::DashLine));
    painter.drawLine(QPointF(x, axes.area.top()), QPointF(x, axes.area.bottom()));
}

// The best h of each curve: a ring around the point and its text in a box
// beside it. The box takes the first place around the ring that lies inside
// the plot area and covers neither ring nor the other box.
void drawBestMarks(QPainter &painter, const Axes &axes, const ModelledSweep &sweep, char separator)
{
    painter.setFont(plotFont(12));
    const QFontMetricsF metrics(painter.font());
    struct Mark
    {
        QColor colour;
        QPointF point;
        QString text;
    };
    std::vector<Mark> marks;
    for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
        const BestH &best = sweep.curves[c].best;
        if (best.index >= 0)
            marks.push_back({curveColour(c), axes.at(best.h, best.error),
                             QString::fromStdString(bestHText(best, separator))});
    }
    std::vector<QRectF> taken;
    for (const Mark &mark : marks)
        taken.emplace_back(mark.point - QPointF(7, 7), QSizeF(14, 14));
    const QRectF inside = axes.area.adjusted(2, 2, -2, -2);
    for (const Mark &mark : marks) {
        painter.setPen(QPen(mark.colour, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.point, 5, 5);

        const QSizeF size(metrics.horizontalAdvance(mark.text) + 8, metrics.height() + 4);
        const qreal w = size.width(), h = size.height();
        // Right or left of the ring, below it, above it, or further up in
        // steps of one box.
        std::vector<QPointF> corners;
        for (int level = 0; level <= 4; ++level) {
            const qreal y = level == 0 ? 8 : -8 - level * (h + 2) + 2;
            corners.emplace_back(8, y);
            corners.emplace_back(-8 - w, y);
        }
        QRectF box(mark.point + corners.front(), size);
        for (const QPointF &corner : corners) {
            const QRectF candidate(mark.point + corner, size);
            const bool clear = std::none_of(taken.begin(), taken.end(), [&](const QRectF &r) {
                return r.intersects(candidate);
            });
            if (inside.contains(candidate) && clear) {
                box = candidate;
                break;
            }
        }
        taken.push_back(box);
        painter.setPen(QPen(mark.colour, 1));
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, mark.text);
    }
    painter.setBrush(Qt::NoBrush);
}

void drawTitleAndLegend(QPainter &painter, QSizeF size, const ModelledSweep &sweep, char separator)
{
    painter.setPen(Qt::black);
    painter.setFont(plotFont(14, true));
    painter.drawText(QRectF(0, 4, size.width(), 20), Qt::AlignCenter,
                     QString::fromStdString("x = " + FloatToStr(sweep.x, separator)));

    painter.setFont(plotFont(12));
    const QFontMetricsF metrics(painter.font());
    struct Entry
    {
        QString text;
        QPen pen;
    };
    std::vector<Entry> entries;
    for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
        const std::string n = std::to_string(c + 1);
        entries.push_back({QString::fromStdString("|D" + n + "(h) \u2212 G" + n + "(x)|"),
                           QPen(curveColour(c), 1.4)});
    }
    entries.push_back({QStringLiteral("models"), QPen(kGrey, 0.8)});
    entries.push_back({QStringLiteral("Mesh h"), QPen(kGreen, 1.2, Qt::DashLine)});
    constexpr qreal sample = 24, gap = 6, between = 18;
    qreal total = 0;
    for (const Entry &e : entries)
        total += sample + gap + metrics.horizontalAdvance(e.text) + between;
    qreal x = std::max<qreal>(4, (size.width() - (total - between)) / 2);
    const qreal y = 36;
    for (const Entry &e : entries) {
        painter.setPen(e.pen);
        painter.drawLine(QPointF(x, y), QPointF(x + sample, y));
        x += sample + gap;
        painter.setPen(Qt::black);
        const qreal width = metrics.horizontalAdvance(e.text);
        painter.drawText(QRectF(x, y - metrics.height() / 2, width + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, e.text);
        x += width + between;
    }
}

void drawNote(QPainter &painter, QSizeF size, const ModelledSweep &sweep)
{
    painter.setPen(Qt::black);
    painter.setFont(plotFont(12));
    const QFontMetricsF metrics(painter.font());
    painter.drawText(
        QRectF(8, size.height() - metrics.height() - 6, size.width() - 16, metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(leftOutNote(sweep)));
}
} // namespace

QRectF errorAgainstHPlotArea(QSizeF size)
{
    return {kLeft, kTop, std::max<qreal>(size.width() - kLeft - kRight, 10),
            std::max<qreal>(size.height() - kTop - kBottom, 10)};
}

void paintErrorAgainstH(QPainter &painter, QSizeF size, const ModelledSweep &sweep,
                        std::optional<double> meshH, char separator)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const Axes axes = axesFor(size, sweep);
    drawGridAndAxes(painter, axes);
    drawTitleAndLegend(painter, size, sweep, separator);
    drawNote(painter, size, sweep);

    painter.save();
    painter.setClipRect(axes.clip());
    drawModels(painter, axes, sweep);
    drawMeshLine(painter, axes, meshH);
    drawCurves(painter, axes, sweep);
    painter.restore();
    drawBestMarks(painter, axes, sweep, separator);
    painter.restore();
}

QImage errorAgainstHImage(const ModelledSweep &sweep, std::optional<double> meshH, QSize size,
                          qreal ratio, char separator)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintErrorAgainstH(painter, QSizeF(size), sweep, meshH, separator);
    return image;
}

std::optional<double> meshLineWidth(const std::string &meshText, char separator)
{
    try {
        const double h = storeDouble(StrToFloat(meshText, separator));
        if (h > 0)
            return h;
    } catch (const Exception &) {
    }
    return std::nullopt;
}

std::string decadeText(int exponent)
{
    return "1E" + IntToStr(exponent);
}

std::string bestHText(const BestH &best, char separator)
{
    return "best h \u2248 " + Format("%1.1e", {best.h}, separator) + ", error " +
           Format("%1.1e", {best.error}, separator);
}

std::string leftOutNote(const ModelledSweep &sweep)
{
    return "Points left out (computation failed): " + IntToStr(sweep.failures) + " of " +
           IntToStr(static_cast<std::int32_t>(sweep.widths.size()));
}

std::string meshTextFor(double h, char separator)
{
    const std::string rounded = Format("%1.1e", {h}, separator);
    return FloatToStr(storeDouble(StrToFloat(rounded, separator)), separator);
}
