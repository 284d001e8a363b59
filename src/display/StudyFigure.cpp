#include "display/StudyFigure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/ErrorAgainstHPlot.h"
#include "display/PlotText.h"

namespace {
// Margins around the plot area and the legend's geometry, in logical pixels.
constexpr qreal kLeft = 62, kTop = 34, kBottom = 48, kGap = 14, kSample = 30, kLegendPad = 8;
constexpr int kLabelPixels = 12, kTitlePixels = 14;

const QColor kModelGrey(160, 160, 160), kGrid(228, 228, 228), kLineTeal(0, 150, 150);

// The style of the thin grey model lines.
CurveStyle modelStyle()
{
    CurveStyle style;
    style.model = true;
    return style;
}
// The band of good h: a light blue-grey under everything, its centre (the
// measured best h) a thin dark line over it.
const QColor kBandFill(192, 208, 228), kBandCentre(40, 40, 40);
// The most points of one filled piece of a band.
constexpr qsizetype kBandPiece = 256;
// The failure strip: a row of crosses per failing curve, this far apart.
constexpr qreal kFailureRow = 8, kFailureCross = 2.5;

bool usable(const CurvePoint &point, bool logX)
{
    return !point.failed && point.error > 0 && std::isfinite(point.error) &&
           std::isfinite(point.at) && (!logX || point.at > 0);
}

// A dash pattern as a pen takes it: empty for a solid line.
QList<qreal> dashPattern(const Dash &dash)
{
    QList<qreal> lengths;
    for (const std::uint8_t length : dash.lengths) {
        if (length == 0)
            break;
        lengths.push_back(length);
    }
    return lengths;
}

QPen curvePen(const CurveStyle &style)
{
    if (style.model) {
        QPen pen(kModelGrey, 1);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    QColor colour = toQColor(style.colour);
    if (style.faded)
        colour.setAlpha(80);
    QPen pen(colour, style.faded ? 1.2 : 1.5);
    const QList<qreal> dashes = dashPattern(style.dash);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPen bandCentrePen()
{
    QPen pen(kBandCentre, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawCross(QPainter &painter, QPointF at, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.3));
    const qreal r = kFailureCross;
    painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
    painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
}

// The present curves that have a failed point and a point that did not
// fail, in their order: each gets a row of the failure strip.
std::vector<const FigureCurve *> failingCurves(const Figure &figure)
{
    std::vector<const FigureCurve *> curves;
    if (!figure.markFailures)
        return curves;
    for (const FigureCurve &curve : figure.curves)
        if (!curve.style.model && !curve.style.faded &&
            std::any_of(curve.points.begin(), curve.points.end(),
                        [](const CurvePoint &point) { return point.failed; }) &&
            !std::all_of(curve.points.begin(), curve.points.end(),
                         [](const CurvePoint &point) { return point.failed; }))
            curves.push_back(&curve);
    return curves;
}

QPen linePen()
{
    QPen pen(kLineTeal, 1.2);
    pen.setDashPattern({5, 4});
    return pen;
}

// The sample a legend row shows before its text.
// None: in a figure that marks failures, a curve that draws nothing (every
// point failed) has its text only.
enum class Sample { Curve, Line, Dot, Diamond, Band, BandCentre, Cross, None };

struct LegendRow
{
    QString text;
    Sample sample = Sample::Curve;
    CurveStyle style;
};

void drawMarkShape(QPainter &painter, QPointF at, const QColor &colour, bool hollow)
{
    if (hollow) {
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(Qt::white);
        const qreal r = 4.5;
        painter.drawPolygon(QPolygonF(
            {at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r), at + QPointF(-r, 0)}));
    } else {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colour);
        painter.drawEllipse(at, 3.8, 3.8);
    }
    painter.setBrush(Qt::NoBrush);
}

// The legend: one row per curve that is no model, one "models" row when
// any model is drawn, a row per vertical line and one per kind of mark; in
// as many columns as the height needs.
struct Legend
{
    std::vector<LegendRow> rows;
    int perColumn = 1;
    int columns = 0;
    qreal columnWidth = 0;
    qreal rowHeight = 0;

    qreal width() const { return columns * columnWidth; }
};

Legend legendFor(const Figure &figure, QSizeF size)
{
    Legend legend;
    const QFontMetricsF metrics(plotFont(kLabelPixels));
    bool models = false;
    for (const FigureCurve &curve : figure.curves) {
        if (curve.style.model)
            models = true;
        else
            legend.rows.push_back(
                {QString::fromStdString(curve.name),
                 !figure.markFailures || std::any_of(curve.points.begin(), curve.points.end(),
                                                     [&](const CurvePoint &point) {
                                                         return usable(point, figure.logX);
                                                     })
                     ? Sample::Curve
                     : Sample::None,
                 curve.style});
    }
    if (models)
        legend.rows.push_back({QStringLiteral("models"), Sample::Curve, modelStyle()});
    for (const FigureBand &band : figure.bands) {
        legend.rows.push_back({QString::fromStdString(band.centreName), Sample::BandCentre, {}});
        legend.rows.push_back({QString::fromStdString(band.name), Sample::Band, {}});
    }
    if (!failingCurves(figure).empty())
        legend.rows.push_back({QStringLiteral("failed (strip at the bottom)"), Sample::Cross, {}});
    for (const FigureLine &line : figure.lines)
        legend.rows.push_back({QString::fromStdString(line.name), Sample::Line, {}});
    const auto hasMark = [&](bool hollow) {
        return std::any_of(figure.marks.begin(), figure.marks.end(),
                           [&](const FigureMark &mark) { return mark.hollow == hollow; });
    };
    if (hasMark(false))
        legend.rows.push_back({QStringLiteral("best h (measured)"), Sample::Dot, {}});
    if (hasMark(true))
        legend.rows.push_back({QStringLiteral("optimum h (models)"), Sample::Diamond, {}});
    if (legend.rows.empty())
        return legend;
    qreal widest = 0;
    for (const LegendRow &row : legend.rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.text));
    const int count = int(legend.rows.size());
    legend.rowHeight = metrics.height() + 3;
    legend.perColumn = std::max(1, int((size.height() - kTop - kBottom) / legend.rowHeight));
    legend.columns = (count + legend.perColumn - 1) / legend.perColumn;
    legend.columnWidth = kSample + 6 + widest + kLegendPad;
    return legend;
}

struct Axes
{
    QRectF area;
    bool logX = true;
    double xLow = -16, xHigh = 0; // log10 h, or x
    int eLow = -16, eHigh = 0;

    qreal xOf(double x) const
    {
        const double u = logX ? std::log10(x) : x;
        return area.left() + (u - xLow) / (xHigh - xLow) * area.width();
    }
    qreal xOfAxis(double u) const
    {
        return area.left() + (u - xLow) / (xHigh - xLow) * area.width();
    }
    qreal yOf(double log10e) const
    {
        return area.bottom() - (log10e - eLow) / (eHigh - eLow) * area.height();
    }
};

Axes axesFor(const Figure &figure, QSizeF size)
{
    Axes axes;
    axes.area = figurePlotArea(figure, size);
    axes.logX = figure.logX;
    double xLow = INFINITY, xHigh = -INFINITY, eLow = INFINITY, eHigh = -INFINITY;
    for (const FigureCurve &curve : figure.curves) {
        for (const CurvePoint &point : curve.points) {
            if (!usable(point, figure.logX))
                continue;
            const double u = figure.logX ? std::log10(point.at) : point.at;
            xLow = std::min(xLow, u);
            xHigh = std::max(xHigh, u);
            if (!curve.style.model) {
                eLow = std::min(eLow, std::log10(point.error));
                eHigh = std::max(eHigh, std::log10(point.error));
            }
        }
    }
    for (const FigureBand &band : figure.bands)
        for (std::size_t k = 0; k < band.centre.size(); ++k) {
            const CurvePoint &point = band.centre[k];
            if (!usable(point, figure.logX) || !(band.low[k] > 0))
                continue;
            const double u = figure.logX ? std::log10(point.at) : point.at;
            xLow = std::min(xLow, u);
            xHigh = std::max(xHigh, u);
            eLow = std::min(eLow, std::log10(band.low[k]));
            eHigh = std::max(eHigh, std::log10(band.high[k]));
        }
    if (xLow < xHigh) {
        axes.xLow = xLow;
        axes.xHigh = xHigh;
    } else if (xLow == xHigh) {
        axes.xLow = xLow - 1;
        axes.xHigh = xHigh + 1;
    }
    if (eLow <= eHigh) {
        axes.eLow = int(std::floor(eLow));
        axes.eHigh = std::max(int(std::ceil(eHigh)), axes.eLow + 1);
    }
    // Whole decades below the lowest value make room for the failure strip.
    const std::size_t failing = failingCurves(figure).size();
    if (failing > 0) {
        const qreal strip = qreal(failing) * kFailureRow + 4;
        const qreal free = std::max<qreal>(axes.area.height() - strip, 1);
        axes.eLow -= int(std::ceil(strip * (axes.eHigh - axes.eLow) / free));
    }
    return axes;
}

// The step of a linear axis: 1, 2 or 5 times a power of ten, the smallest
// that leaves `room` pixels between ticks.
double linearStep(double span, qreal pixels, qreal room)
{
    const double least = span * room / pixels;
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0})
            if (factor * power >= least)
                return factor * power;
        power *= 10;
    }
}

void drawAxes(QPainter &painter, const Figure &figure, const Axes &axes)
{
    const QRectF &area = axes.area;
    painter.setFont(plotFont(kLabelPixels));
    const QFontMetricsF metrics(painter.font());

    // Ticks across: whole decades, or a linear step.
    std::vector<std::pair<double, QString>> ticks;
    if (axes.logX) {
        const int first = int(std::ceil(axes.xLow - 1e-9));
        const int last = int(std::floor(axes.xHigh + 1e-9));
        const int step = labelStep(area.width() / (axes.xHigh - axes.xLow),
                                   metrics.horizontalAdvance(QStringLiteral("1E-16")) + 8);
        for (int k = first; k <= last; ++k)
            ticks.push_back({k, k % step == 0 ? QString::fromStdString(decadeText(k)) : QString()});
    } else {
        const double step = linearStep(axes.xHigh - axes.xLow, area.width(),
                                       metrics.horizontalAdvance(QStringLiteral("-0.000")) + 16);
        const double first = std::ceil(axes.xLow / step - 1e-9);
        for (double k = first; k * step <= axes.xHigh + step * 1e-9; ++k)
            ticks.push_back({k * step, QString::fromStdString(
                                           linearTickText(k * step, step, figure.separator))});
    }
    const int eStep = labelStep(area.height() / (axes.eHigh - axes.eLow), metrics.height() + 2);

    painter.setPen(QPen(kGrid, 1));
    for (const auto &tick : ticks)
        painter.drawLine(QPointF(axes.xOfAxis(tick.first), area.top()),
                         QPointF(axes.xOfAxis(tick.first), area.bottom()));
    for (int e = axes.eLow; e <= axes.eHigh; ++e)
        painter.drawLine(QPointF(area.left(), axes.yOf(e)), QPointF(area.right(), axes.yOf(e)));

    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    for (const auto &[u, label] : ticks) {
        const qreal x = axes.xOfAxis(u);
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        if (!label.isEmpty())
            painter.drawText(QRectF(x - 40, area.bottom() + 5, 80, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, label);
    }
    for (int e = axes.eLow; e <= axes.eHigh; ++e) {
        const qreal y = axes.yOf(e);
        painter.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
        if (e % eStep != 0)
            continue;
        painter.drawText(QRectF(0, y - metrics.height() / 2, area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(decadeText(e)));
    }
    // Axis titles: across under the labels, up beside the error labels.
    painter.drawText(QRectF(area.left(), area.bottom() + 6 + metrics.height(), area.width(),
                            metrics.height() + 4),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(figure.xTitle));
    painter.save();
    painter.translate(2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(figure.yTitle));
    painter.restore();
}

// The part of the segment a-b inside the rectangle (Liang and Barsky's
// clipping); empty when none is.
std::optional<std::pair<QPointF, QPointF>> clipSegment(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return std::nullopt;
    const auto at = [&](double t) { return t == 0 ? a : t == 1 ? b : a + t * (b - a); };
    return std::pair{at(t0), at(t1)};
}

void drawCurves(QPainter &painter, const Figure &figure, const Axes &axes)
{
    const QRectF area = axes.area.adjusted(-0.5, -0.5, 0.5, 0.5);
    painter.save();
    painter.setClipRect(axes.area.adjusted(-1, -1, 1, 1));
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The bands' shaded ranges under everything else; their centres, thin,
    // over the curves, so that no selector hides the best h.
    std::vector<QPolygonF> centres;
    for (const FigureBand &band : figure.bands) {
        QPolygonF upper, lower, centre;
        const auto flushBand = [&] {
            if (!upper.isEmpty()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(kBandFill);
                // In pieces of kBandPiece points, each overlapping the next
                // by a segment (the fill is opaque, so no seam shows): Qt's
                // rasterizer gives up on a polygon of some ten thousand
                // points ("Polygon too complex for filling").
                for (qsizetype from = 0;; from += kBandPiece - 1) {
                    const qsizetype to = std::min(upper.size(), from + kBandPiece);
                    QPolygonF shape = upper.mid(from, to - from);
                    for (auto k = to; k-- > from;)
                        shape.append(lower[k]);
                    painter.drawPolygon(shape);
                    if (to == upper.size())
                        break;
                }
                painter.setBrush(Qt::NoBrush);
                centres.push_back(centre);
            }
            upper.clear();
            lower.clear();
            centre.clear();
        };
        for (std::size_t k = 0; k < band.centre.size(); ++k) {
            const CurvePoint &point = band.centre[k];
            if (!usable(point, figure.logX) || !(band.low[k] > 0)) {
                flushBand();
                continue;
            }
            const qreal x = axes.xOf(point.at);
            upper.append(QPointF(x, axes.yOf(std::log10(band.high[k]))));
            lower.append(QPointF(x, axes.yOf(std::log10(band.low[k]))));
            centre.append(QPointF(x, axes.yOf(std::log10(point.error))));
        }
        flushBand();
    }
    // Models under the kept curves, the kept ones under the present ones.
    const auto layer = [](const CurveStyle &style) {
        return style.model ? 0 : style.faded ? 1 : 2;
    };
    for (int drawn : {0, 1, 2}) {
        for (const FigureCurve &curve : figure.curves) {
            if (layer(curve.style) != drawn)
                continue;
            painter.setPen(curvePen(curve.style));
            QPolygonF run;
            const auto flush = [&] {
                if (run.size() == 1)
                    painter.drawPoint(run.front());
                else if (run.size() > 1)
                    painter.drawPolyline(run);
                run.clear();
            };
            // Each segment is cut to the plot area here rather than by the
            // painter's clip, which an SVG viewer may ignore.
            QPointF last;
            bool hasLast = false;
            for (const CurvePoint &point : curve.points) {
                if (!usable(point, figure.logX)) {
                    flush();
                    hasLast = false;
                    continue;
                }
                const QPointF here(axes.xOf(point.at), axes.yOf(std::log10(point.error)));
                if (!hasLast) {
                    if (area.contains(here))
                        run.append(here);
                } else if (const auto cut = clipSegment(last, here, area)) {
                    if (run.isEmpty() || run.back() != cut->first) {
                        flush();
                        run.append(cut->first);
                    }
                    run.append(cut->second);
                    if (cut->second != here)
                        flush();
                } else {
                    flush();
                }
                last = here;
                hasLast = true;
            }
            flush();
        }
    }
    painter.setPen(bandCentrePen());
    for (const QPolygonF &centre : centres)
        painter.drawPolyline(centre);
    painter.setPen(linePen());
    for (const FigureLine &line : figure.lines) {
        if (axes.logX && !(line.x > 0))
            continue;
        const qreal x = axes.xOf(line.x);
        painter.drawLine(QPointF(x, axes.area.top()), QPointF(x, axes.area.bottom()));
    }
    for (const FigureMark &mark : figure.marks) {
        if (!usable({mark.x, mark.error, false}, figure.logX))
            continue;
        drawMarkShape(painter, QPointF(axes.xOf(mark.x), axes.yOf(std::log10(mark.error))),
                      toQColor(mark.colour), mark.hollow);
    }
    const std::vector<const FigureCurve *> failing = failingCurves(figure);
    for (std::size_t row = 0; row < failing.size(); ++row) {
        const qreal y = failureStripY(axes.area, int(row));
        for (const CurvePoint &point : failing[row]->points)
            if (point.failed && std::isfinite(point.at) && (!figure.logX || point.at > 0))
                drawCross(painter, QPointF(axes.xOf(point.at), y),
                          toQColor(failing[row]->style.colour));
    }
    painter.restore();
}

void drawLegend(QPainter &painter, const Legend &legend, const Axes &axes)
{
    if (legend.columns == 0)
        return;
    painter.save();
    painter.setFont(plotFont(kLabelPixels));
    const QFontMetricsF metrics(painter.font());
    const qreal left = axes.area.right() + kGap;
    const std::vector<LegendRow> &rows = legend.rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int column = int(k) / legend.perColumn, row = int(k) % legend.perColumn;
        const qreal x = left + column * legend.columnWidth;
        const qreal y = axes.area.top() + row * legend.rowHeight + legend.rowHeight / 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        switch (rows[k].sample) {
        case Sample::Curve:
            painter.setPen(curvePen(rows[k].style));
            painter.drawLine(QPointF(x, y), QPointF(x + kSample, y));
            break;
        case Sample::Line:
            painter.setPen(linePen());
            painter.drawLine(QPointF(x + kSample / 2, y - 6), QPointF(x + kSample / 2, y + 6));
            break;
        case Sample::Band:
            painter.fillRect(QRectF(x, y - 5, kSample, 10), kBandFill);
            break;
        case Sample::BandCentre:
            painter.setPen(bandCentrePen());
            painter.drawLine(QPointF(x, y), QPointF(x + kSample, y));
            break;
        case Sample::Cross:
            drawCross(painter, QPointF(x + kSample / 2, y), Qt::darkGray);
            break;
        case Sample::None:
            break;
        case Sample::Dot:
        case Sample::Diamond:
            drawMarkShape(painter, QPointF(x + kSample / 2, y), Qt::darkGray,
                          rows[k].sample == Sample::Diamond);
            break;
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawText(QRectF(x + kSample + 6, y - metrics.height() / 2,
                                legend.columnWidth - kSample - 6, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, rows[k].text);
    }
    painter.restore();
}
} // namespace

QColor toQColor(Rgb colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

qreal failureStripY(const QRectF &area, int row)
{
    return area.bottom() - 6 - row * kFailureRow;
}

qreal figureLegendWidth(const Figure &figure, QSizeF size)
{
    const Legend legend = legendFor(figure, size);
    return legend.columns > 0 ? kGap + legend.width() : 0;
}

QRectF figurePlotArea(const Figure &figure, QSizeF size)
{
    const qreal right =
        std::max({figureLegendWidth(figure, size), qreal(figure.legendWidth), kGap});
    return QRectF(kLeft, kTop, std::max<qreal>(size.width() - kLeft - right, 10),
                  std::max<qreal>(size.height() - kTop - kBottom, 10));
}

void paintFigure(QPainter &painter, const Figure &figure, QSizeF size)
{
    const Axes axes = axesFor(figure, size);
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(plotFont(kTitlePixels, true));
    painter.drawText(QRectF(0, 6, size.width(), kTop - 10), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(figure.title));
    drawAxes(painter, figure, axes);
    drawCurves(painter, figure, axes);
    drawLegend(painter, legendFor(figure, size), axes);
    painter.restore();
}

QImage figureImage(const Figure &figure, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintFigure(painter, figure, QSizeF(size));
    return image;
}

QPointF figurePlace(const Figure &figure, QSizeF size, double x, double error)
{
    const Axes axes = axesFor(figure, size);
    return {axes.xOf(x), axes.yOf(std::log10(error))};
}

std::optional<double> figureValueAt(const Figure &figure, QSizeF size, qreal place)
{
    const Axes axes = axesFor(figure, size);
    if (place < axes.area.left() || place > axes.area.right())
        return std::nullopt;
    const double u =
        axes.xLow + (place - axes.area.left()) / axes.area.width() * (axes.xHigh - axes.xLow);
    return axes.logX ? std::pow(10.0, u) : u;
}

std::string linearTickText(double value, double step, char separator)
{
    // As many decimals as the step needs; a value within a step's
    // millionth of zero is 0.
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    if (std::fabs(value) < step * 1e-6)
        value = 0;
    char text[400];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string out(text, written.ptr);
    for (char &c : out)
        if (c == '.')
            c = separator;
    return out;
}
