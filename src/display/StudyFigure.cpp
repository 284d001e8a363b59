#include "display/StudyFigure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/MeshText.h"
#include "display/PlotText.h"

namespace {
// The margins around the plot area, the legend's geometry and the text
// sizes at a figure's text scale, in logical pixels.
struct Room
{
    explicit Room(const Figure &figure) : scale(std::clamp(figure.textScale, 0.25, 10.0)) {}

    qreal scale;
    qreal left = 62 * scale, top = 34 * scale, bottom = 48 * scale, gap = 14 * scale,
          sample = 30 * scale, pad = 8 * scale;
    int label = std::max(1, int(std::lround(12 * scale)));
    int title = std::max(1, int(std::lround(14 * scale)));
};

// The plot area keeps at least this part of the figure's area with its
// legend, or this part of what it would have without one (small figures,
// whose margins alone take more).
constexpr qreal kLeastPlotShare = 0.6, kLeastShareOfBare = 0.8;
// The legend beside the plot takes at most this part of the width.
constexpr qreal kMostLegendShare = 1.0 / 3;
// A legend sample's grey for a dash pattern that several colours share.
constexpr Rgb kDashGrey{70, 70, 70};

const QColor kModelGrey(160, 160, 160), kGrid(228, 228, 228), kLineTeal(0, 150, 150);

// The style of the thin grey model lines.
// The band of good h: a light blue-grey under everything, its centre (the
// measured best h) a thin dark line over it.
const QColor kBandFill(192, 208, 228), kBandCentre(40, 40, 40);
// The most points of one filled piece of a band.
constexpr qsizetype kBandPiece = 256;
// The failure strip: a row of crosses per failing curve, this far apart.
constexpr qreal kFailureRow = 8, kFailureCross = 2.5;

bool usable(const CurvePoint &point, bool logX)
{
    return !point.failed && point.error > 0 && wideFinite(point.error) && std::isfinite(point.at) &&
           (!logX || point.at > 0);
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
        // A dashed model is the floor the measured noise predicts.
        QPen pen(kModelGrey, 1);
        const QList<qreal> dashes = dashPattern(style.dash);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    // A kept curve comes in a paler colour of its own (keptColour), thinner.
    QPen pen(toQColor(style.colour), style.faded ? 1.2 : 1.5);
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
// point failed) has its text only. Heading: a text over the rows below it
// (what they share), without a sample's room.
enum class Sample { Curve, Line, Dot, Diamond, Band, BandCentre, Cross, None, Heading };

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

QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

Sample curveSample(const Figure &figure, const FigureCurve &curve)
{
    return !figure.markFailures ||
                   std::any_of(curve.points.begin(), curve.points.end(),
                               [&](const CurvePoint &point) { return usable(point, figure.logX); })
               ? Sample::Curve
               : Sample::None;
}

// A row per curve that is no model, by its name.
std::vector<LegendRow> curveRows(const Figure &figure)
{
    std::vector<LegendRow> rows;
    for (const FigureCurve &curve : figure.curves)
        if (!curve.style.model)
            rows.push_back({qt(curve.name), curveSample(figure, curve), curve.style});
    return rows;
}

// The rows of the present curves with what they share named once: a
// heading with the shared part and a row per curve with the other ("f′
// central:", then "binary16: slope 2.00" ...); or, when they share neither
// and each colour and dash stands for one part, a row per colour and a row
// per dash. A kept set is one row, by its name's bracketed prefix. Empty
// when the curves do not name their parts.
std::optional<std::vector<LegendRow>> sharedPartRows(const Figure &figure)
{
    std::vector<const FigureCurve *> present;
    std::vector<LegendRow> rows;
    for (const FigureCurve &curve : figure.curves) {
        if (curve.style.model)
            continue;
        if (!curve.style.faded) {
            if (curve.firstPart.empty() || curve.secondPart.empty())
                return std::nullopt;
            present.push_back(&curve);
            continue;
        }
        const std::size_t close = curve.name.find("] ");
        const QString set = qt(curve.name.substr(0, close == std::string::npos ? 0 : close + 1));
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const LegendRow &row) { return row.text == set; }))
            rows.push_back({set, Sample::Curve, curve.style});
    }
    if (present.size() < 2)
        return std::nullopt;
    const auto allShare = [&](std::string FigureCurve::*part) {
        return std::all_of(present.begin(), present.end(), [&](const FigureCurve *curve) {
            return curve->*part == present.front()->*part;
        });
    };
    if (allShare(&FigureCurve::firstPart) || allShare(&FigureCurve::secondPart)) {
        const bool first = allShare(&FigureCurve::firstPart);
        rows.push_back({qt(first ? present.front()->firstPart : present.front()->secondPart) + u':',
                        Sample::Heading,
                        {}});
        for (const FigureCurve *curve : present)
            rows.push_back({qt((first ? curve->secondPart : curve->firstPart) + curve->detail),
                            curveSample(figure, *curve), curve->style});
        return rows;
    }
    // Colour for the first part, dash for the second: each part must keep
    // one colour (one dash) over all the curves for the rows to say so.
    std::vector<LegendRow> colours, dashes;
    for (const FigureCurve *curve : present) {
        for (const FigureCurve *other : present)
            if ((curve->firstPart == other->firstPart &&
                 !(curve->style.colour == other->style.colour)) ||
                (curve->secondPart == other->secondPart &&
                 !(curve->style.dash == other->style.dash)))
                return std::nullopt;
        const auto add = [](std::vector<LegendRow> &list, const std::string &text,
                            CurveStyle style) {
            if (std::none_of(list.begin(), list.end(),
                             [&](const LegendRow &row) { return row.text == qt(text); }))
                list.push_back({qt(text), Sample::Curve, style});
        };
        add(colours, curve->firstPart, CurveStyle(curve->style.colour, kSolid));
        add(dashes, curve->secondPart, CurveStyle(kDashGrey, curve->style.dash));
    }
    rows.insert(rows.end(), colours.begin(), colours.end());
    rows.insert(rows.end(), dashes.begin(), dashes.end());
    return rows;
}

// The rows after the curves': one "models" row when any model is drawn, the
// bands, the failure strip, a row per vertical line and one per kind of
// mark.
std::vector<LegendRow> otherRows(const Figure &figure)
{
    std::vector<LegendRow> rows;
    const auto model = [](const FigureCurve &curve, bool dashed) {
        return curve.style.model && dashPattern(curve.style.dash).isEmpty() != dashed;
    };
    for (const bool dashed : {false, true}) {
        const auto first =
            std::find_if(figure.curves.begin(), figure.curves.end(),
                         [&](const FigureCurve &curve) { return model(curve, dashed); });
        if (first != figure.curves.end())
            rows.push_back(
                {dashed ? QStringLiteral("noise floor (measured)") : QStringLiteral("models"),
                 Sample::Curve, first->style});
    }
    for (const FigureBand &band : figure.bands) {
        rows.push_back({qt(band.centreName), Sample::BandCentre, {}});
        rows.push_back({qt(band.name), Sample::Band, {}});
    }
    if (!failingCurves(figure).empty())
        rows.push_back({QStringLiteral("failed (strip at the bottom)"), Sample::Cross, {}});
    for (const FigureLine &line : figure.lines)
        rows.push_back({qt(line.name), Sample::Line, {}});
    const auto hasMark = [&](bool hollow) {
        return std::any_of(figure.marks.begin(), figure.marks.end(),
                           [&](const FigureMark &mark) { return mark.hollow == hollow; });
    };
    if (hasMark(false))
        rows.push_back({qt(figure.dotName), Sample::Dot, {}});
    if (hasMark(true))
        rows.push_back({QStringLiteral("optimum h (models)"), Sample::Diamond, {}});
    return rows;
}

// The legend's rows laid out: beside the plot area in columns (as many
// rows a column as its height holds), or below it flowing in lines across
// its width, each row as wide as its text (elided to the width).
struct Legend
{
    std::vector<LegendRow> rows;
    bool below = false;
    // Each row's top left corner from the legend's, and the room of its
    // sample and text.
    std::vector<QPointF> places;
    std::vector<qreal> widths;
    qreal rowHeight = 0;
    QSizeF extent;

    bool empty() const { return rows.empty(); }
};

Legend arrange(std::vector<LegendRow> rows, const Room &room, QSizeF size, bool below)
{
    Legend legend;
    legend.rows = std::move(rows);
    legend.below = below;
    if (legend.rows.empty())
        return legend;
    const QFontMetricsF metrics(plotFont(room.label));
    legend.rowHeight = metrics.height() + (below ? 1 : 3) * room.scale;
    std::vector<qreal> natural;
    for (const LegendRow &row : legend.rows)
        natural.push_back(metrics.horizontalAdvance(row.text) + room.pad +
                          (row.sample == Sample::Heading ? 0 : room.sample + 6));
    if (below) {
        const qreal across = std::max<qreal>(size.width() - room.left - room.gap, 1);
        QPointF at(0, 0);
        for (const qreal width : natural) {
            const qreal w = std::min(width + room.pad / 2, across);
            if (at.x() > 0 && at.x() + w > across)
                at = QPointF(0, at.y() + legend.rowHeight);
            legend.places.push_back(at);
            legend.widths.push_back(w);
            at.rx() += w;
        }
        legend.extent = QSizeF(across, at.y() + legend.rowHeight);
    } else {
        const int perColumn =
            std::max(1, int((size.height() - room.top - room.bottom) / legend.rowHeight));
        qreal x = 0;
        for (std::size_t from = 0; from < natural.size(); from += std::size_t(perColumn)) {
            const std::size_t to = std::min(natural.size(), from + std::size_t(perColumn));
            const qreal width = *std::max_element(natural.begin() + qsizetype(from),
                                                  natural.begin() + qsizetype(to));
            for (std::size_t k = from; k < to; ++k) {
                legend.places.push_back(QPointF(x, qreal(k - from) * legend.rowHeight));
                legend.widths.push_back(width);
            }
            x += width;
        }
        legend.extent =
            QSizeF(x, std::min<qreal>(qreal(natural.size()), perColumn) * legend.rowHeight);
    }
    return legend;
}

// The plot area beside or above the legend, its right margin at least
// legendWidth wide (the width shared with figures stacked with it).
QRectF plotAreaWith(qreal legendWidth, const Room &room, const Legend &legend, QSizeF size)
{
    const qreal right =
        std::max({legend.below || legend.empty() ? 0 : room.gap + legend.extent.width(),
                  legendWidth, room.gap});
    const qreal under = legend.below && !legend.empty() ? legend.extent.height() + room.pad : 0;
    // On whole pixels, so that the frame is as sharp in every picture.
    const qreal left = std::round(room.left), top = std::round(room.top);
    return QRectF(left, top, std::max<qreal>(std::floor(size.width() - left - right), 10),
                  std::max<qreal>(std::floor(size.height() - top - room.bottom - under), 10));
}

// The first of these that leaves the plot its room: every curve named
// beside the plot, below it, the shared parts named once beside, below,
// and at last as many rows below as fit with a "… N more" row.
Legend legendFor(const Figure &figure, QSizeF size, qreal legendWidth)
{
    const Room room(figure);
    const std::vector<LegendRow> others = otherRows(figure);
    const auto withOthers = [&](std::vector<LegendRow> rows) {
        rows.insert(rows.end(), others.begin(), others.end());
        return rows;
    };
    const auto share = [&](const QRectF &area) { return area.width() * area.height(); };
    // The least room is the figure's own, whatever width its legend is
    // widened to, so that a widened figure picks its legend's place as it
    // would alone, or a narrower one.
    const qreal bare = share(plotAreaWith(0, room, Legend(), size));
    const qreal least =
        std::min(kLeastPlotShare * size.width() * size.height(), kLeastShareOfBare * bare);
    const auto fits = [&](const Legend &legend) {
        if (!legend.below && !legend.empty() &&
            room.gap + legend.extent.width() > size.width() * kMostLegendShare)
            return false;
        return share(plotAreaWith(legendWidth, room, legend, size)) >= least;
    };
    std::vector<std::vector<LegendRow>> candidates{withOthers(curveRows(figure))};
    if (std::optional<std::vector<LegendRow>> shared = sharedPartRows(figure))
        candidates.push_back(withOthers(std::move(*shared)));
    for (const std::vector<LegendRow> &rows : candidates)
        for (const bool below : {false, true}) {
            Legend legend = arrange(rows, room, size, below);
            if (fits(legend))
                return legend;
        }
    // Cut short: below the plot as many rows as leave it its room, or one
    // column beside it (a third of the width at most, its texts elided) of
    // as many rows as its height holds, whichever shows more; the last row
    // counts the others.
    const std::vector<LegendRow> &rows = candidates.back();
    const std::size_t all = rows.size();
    const auto cut = [&](std::size_t kept, bool below) {
        std::vector<LegendRow> some(rows.begin(), rows.begin() + std::ptrdiff_t(kept));
        if (kept < all)
            some.push_back({QStringLiteral("\u2026 %1 more").arg(all - kept), Sample::None, {}});
        return arrange(std::move(some), room, size, below);
    };
    std::size_t belowKept = 0;
    for (std::size_t kept = all; kept-- > 1 && belowKept == 0;)
        if (fits(cut(kept, true)))
            belowKept = kept;
    // Beside: no wider than a third of the figure, nor than leaves the plot
    // area its least room.
    const QRectF bareArea = plotAreaWith(legendWidth, room, Legend(), size);
    const qreal most = std::min(size.width() * kMostLegendShare - room.gap,
                                bareArea.width() - least / bareArea.height() - room.gap);
    std::size_t besideKept = 0;
    for (std::size_t kept = all; kept > 0 && besideKept == 0; --kept)
        if (cut(kept, false).places.back().x() == 0) // one column
            besideKept = kept;
    if (most < room.sample * 2)
        besideKept = 0;
    if (belowKept == 0 && besideKept == 0)
        return Legend();
    if (belowKept >= besideKept)
        return cut(belowKept, true);
    Legend legend = cut(besideKept, false);
    if (legend.extent.width() > most) {
        legend.extent.setWidth(most);
        for (qreal &width : legend.widths)
            width = most;
    }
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

// The axes over a plot area (figurePlotArea's, or one whose legend the
// caller has laid out already).
Axes axesFor(const Figure &figure, const QRectF &area)
{
    Axes axes;
    axes.area = area;
    axes.logX = figure.logX;
    if (figure.emptyFrom < figure.emptyTo) {
        axes.xLow = figure.emptyFrom;
        axes.xHigh = figure.emptyTo;
    }
    double xLow = INFINITY, xHigh = -INFINITY, eLow = INFINITY, eHigh = -INFINITY;
    for (const FigureCurve &curve : figure.curves) {
        for (const CurvePoint &point : curve.points) {
            if (!usable(point, figure.logX))
                continue;
            const double u = figure.logX ? std::log10(point.at) : point.at;
            xLow = std::min(xLow, u);
            xHigh = std::max(xHigh, u);
            if (!curve.style.model) {
                eLow = std::min(eLow, log10AsDouble(point.error));
                eHigh = std::max(eHigh, log10AsDouble(point.error));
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

// The steps of decades between grid lines and between labels: grid lines
// at most kMostGridLines a side, labels on grid lines only, `room` pixels
// apart at `spacing` pixels a decade.
constexpr int kMostGridLines = 12;

std::pair<int, int> decadeSteps(int decades, qreal spacing, qreal room)
{
    const int grid = labelStep(1, double(decades) / kMostGridLines);
    int label = std::max(grid, labelStep(spacing, room));
    while (label % grid != 0)
        label = labelStep(1, label + 1);
    return {grid, label};
}

int floorMod(int value, int step)
{
    const int r = value % step;
    return r < 0 ? r + step : r;
}

void drawAxes(QPainter &painter, const Figure &figure, const Axes &axes)
{
    const Room room(figure);
    const QRectF &area = axes.area;
    painter.setFont(plotFont(room.label));
    const QFontMetricsF metrics(painter.font());
    const qreal tick = 4 * room.scale;

    // Ticks across: whole decades, or a linear step. Each tick has its grid
    // line and perhaps a label; a decade between grid lines has a short
    // tick only while they are few.
    struct Tick
    {
        double at;
        bool grid;
        QString label;
    };
    std::vector<Tick> ticks;
    if (axes.logX) {
        const int first = int(std::ceil(axes.xLow - 1e-9));
        const int last = int(std::floor(axes.xHigh + 1e-9));
        const auto [grid, label] =
            decadeSteps(last - first, area.width() / (axes.xHigh - axes.xLow),
                        metrics.horizontalAdvance(QStringLiteral("1E-16")) + 8 * room.scale);
        for (int k = first; k <= last; ++k)
            if (floorMod(k, grid) == 0 || last - first <= 6 * kMostGridLines)
                ticks.push_back({double(k), floorMod(k, grid) == 0,
                                 floorMod(k, label) == 0 ? qt(decadeText(k)) : QString()});
    } else {
        const double step =
            linearStep(axes.xHigh - axes.xLow, area.width(),
                       metrics.horizontalAdvance(QStringLiteral("-0.000")) + 16 * room.scale);
        const double first = std::ceil(axes.xLow / step - 1e-9);
        for (double k = first; k * step <= axes.xHigh + step * 1e-9; ++k)
            ticks.push_back({k * step, true, qt(linearTickText(k * step, step, figure.separator))});
    }
    const int decades = axes.eHigh - axes.eLow;
    const auto [eGrid, eLabel] =
        decadeSteps(decades, area.height() / decades, metrics.height() + 2 * room.scale);

    painter.setPen(QPen(kGrid, 1));
    for (const Tick &t : ticks)
        if (t.grid)
            painter.drawLine(QPointF(axes.xOfAxis(t.at), area.top()),
                             QPointF(axes.xOfAxis(t.at), area.bottom()));
    for (int e = axes.eLow; e <= axes.eHigh; ++e)
        if (floorMod(e, eGrid) == 0)
            painter.drawLine(QPointF(area.left(), axes.yOf(e)), QPointF(area.right(), axes.yOf(e)));

    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    for (const Tick &t : ticks) {
        const qreal x = axes.xOfAxis(t.at);
        painter.drawLine(QPointF(x, area.bottom()),
                         QPointF(x, area.bottom() + (t.grid ? tick : tick / 2)));
        if (!t.label.isEmpty())
            painter.drawText(QRectF(x - 40 * room.scale, area.bottom() + tick + 1, 80 * room.scale,
                                    metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, t.label);
    }
    for (int e = axes.eLow; e <= axes.eHigh; ++e) {
        const bool grid = floorMod(e, eGrid) == 0;
        if (!grid && decades > 6 * kMostGridLines)
            continue;
        const qreal y = axes.yOf(e);
        painter.drawLine(QPointF(area.left() - (grid ? tick : tick / 2), y),
                         QPointF(area.left(), y));
        if (floorMod(e, eLabel) != 0)
            continue;
        painter.drawText(
            QRectF(0, y - metrics.height() / 2, area.left() - tick - 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, qt(decadeText(e)));
    }
    // Axis titles: across under the labels, up beside the error labels.
    painter.drawText(QRectF(area.left(), area.bottom() + tick + 2 + metrics.height(), area.width(),
                            metrics.height() + tick),
                     Qt::AlignHCenter | Qt::AlignTop, qt(figure.xTitle));
    painter.save();
    painter.translate(2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, qt(figure.yTitle));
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
            centre.append(QPointF(x, axes.yOf(log10AsDouble(point.error))));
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
                const QPointF here(axes.xOf(point.at), axes.yOf(log10AsDouble(point.error)));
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
        // A mark beyond the curves' range (a model's optimum below their
        // floor) is left out rather than drawn over the legend.
        const QPointF place(axes.xOf(mark.x), axes.yOf(log10AsDouble(mark.error)));
        if (place.y() < axes.area.top() - 0.5 || place.y() > axes.area.bottom() + 0.5 ||
            place.x() < axes.area.left() - 0.5 || place.x() > axes.area.right() + 0.5)
            continue;
        drawMarkShape(painter, place, toQColor(mark.colour), mark.hollow);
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

void drawLegend(QPainter &painter, const Room &room, const Legend &legend, const Axes &axes)
{
    if (legend.empty())
        return;
    painter.save();
    painter.setFont(plotFont(room.label));
    const QFontMetricsF metrics(painter.font());
    const QPointF origin = legend.below
                               ? QPointF(axes.area.left(), axes.area.bottom() + room.bottom)
                               : QPointF(axes.area.right() + room.gap, axes.area.top());
    const qreal sample = room.sample, half = sample / 2, mark = 6 * room.scale;
    const std::vector<LegendRow> &rows = legend.rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const qreal x = origin.x() + legend.places[k].x();
        const qreal y = origin.y() + legend.places[k].y() + legend.rowHeight / 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        switch (rows[k].sample) {
        case Sample::Curve:
            painter.setPen(curvePen(rows[k].style));
            painter.drawLine(QPointF(x, y), QPointF(x + sample, y));
            break;
        case Sample::Line:
            painter.setPen(linePen());
            painter.drawLine(QPointF(x + half, y - mark), QPointF(x + half, y + mark));
            break;
        case Sample::Band:
            painter.fillRect(QRectF(x, y - 5 * room.scale, sample, 10 * room.scale), kBandFill);
            break;
        case Sample::BandCentre:
            painter.setPen(bandCentrePen());
            painter.drawLine(QPointF(x, y), QPointF(x + sample, y));
            break;
        case Sample::Cross:
            drawCross(painter, QPointF(x + half, y), Qt::darkGray);
            break;
        case Sample::None:
        case Sample::Heading:
            break;
        case Sample::Dot:
        case Sample::Diamond:
            drawMarkShape(painter, QPointF(x + half, y), Qt::darkGray,
                          rows[k].sample == Sample::Diamond);
            break;
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        const qreal textLeft = rows[k].sample == Sample::Heading ? x : x + sample + 6;
        const qreal room_ = legend.widths[k] - (textLeft - x) - room.pad / 2;
        painter.drawText(QRectF(textLeft, y - metrics.height() / 2, room_, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(rows[k].text, Qt::ElideRight, room_));
    }
    painter.restore();
}

// Why nothing is drawn, in grey in the middle of the plot area.
void drawEmptyText(QPainter &painter, const Figure &figure, const Axes &axes)
{
    if (figure.emptyText.empty())
        return;
    const auto drawn = [&](const std::vector<CurvePoint> &points) {
        return std::any_of(points.begin(), points.end(),
                           [&](const CurvePoint &point) { return usable(point, figure.logX); });
    };
    if (std::any_of(figure.curves.begin(), figure.curves.end(),
                    [&](const FigureCurve &curve) { return drawn(curve.points); }) ||
        std::any_of(figure.bands.begin(), figure.bands.end(),
                    [&](const FigureBand &band) { return drawn(band.centre); }))
        return;
    painter.save();
    painter.setFont(plotFont(Room(figure).label));
    painter.setPen(QColor(96, 96, 96));
    painter.drawText(axes.area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     qt(figure.emptyText));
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
    // Its own width, whatever width it is widened to: figures aligned on
    // their widest legend get the same width however often they align.
    const Legend legend = legendFor(figure, size, 0);
    return !legend.empty() && !legend.below ? Room(figure).gap + legend.extent.width() : 0;
}

QRectF figurePlotArea(const Figure &figure, QSizeF size)
{
    return plotAreaWith(figure.legendWidth, Room(figure),
                        legendFor(figure, size, figure.legendWidth), size);
}

void paintFigure(QPainter &painter, const Figure &figure, QSizeF size)
{
    // The legend is laid out once: the plot area and the drawing share it.
    const Room room(figure);
    const Legend legend = legendFor(figure, size, figure.legendWidth);
    const Axes axes = axesFor(figure, plotAreaWith(figure.legendWidth, room, legend, size));
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(plotFont(room.title, true));
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QRectF(6, 6 * room.scale, size.width() - 12, room.top - 10 * room.scale),
                     Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(qt(figure.title), Qt::ElideRight, size.width() - 12));
    drawAxes(painter, figure, axes);
    drawCurves(painter, figure, axes);
    drawEmptyText(painter, figure, axes);
    drawLegend(painter, room, legend, axes);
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
    const Axes axes = axesFor(figure, figurePlotArea(figure, size));
    return {axes.xOf(x), axes.yOf(std::log10(error))};
}

std::optional<double> figureValueAt(const Figure &figure, QSizeF size, qreal place)
{
    const Axes axes = axesFor(figure, figurePlotArea(figure, size));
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
