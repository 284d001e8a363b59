#include "display/StudyPlots.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "compute/Sweep.h"
#include "display/FigureNumber.h"
#include "experiments/StudyFile.h"
#include "platform/NumberText.h"
#include "platform/ParallelFor.h"

namespace {
std::string shortNumber(double value, char separator)
{
    return figureNumber(value, separator);
}

std::string derivativeText(int derivative)
{
    return std::string(derivativeNames(derivative).mark);
}

// One model term at the curve's widths; a value beyond the Double range is
// left out as a failed point.
std::vector<CurvePoint> modelPoints(const std::vector<CurvePoint> &curve, const ModelTerms &terms,
                                    bool truncation)
{
    std::vector<CurvePoint> points;
    points.reserve(curve.size());
    for (const CurvePoint &point : curve) {
        const long double value =
            truncation ? terms.truncation(point.at) : terms.roundOff(point.at);
        points.push_back({point.at, value, !std::isfinite(value)});
    }
    return points;
}

CurveStyle fadedStyle(CurveStyle style)
{
    style.faded = true;
    style.colour = keptColour(style.colour);
    return style;
}

CurveStyle modelStyle()
{
    CurveStyle style;
    style.model = true;
    return style;
}

CurveStyle noiseFloorStyle()
{
    CurveStyle style = modelStyle();
    style.dash = kDashed;
    return style;
}

// The floor the measured noise s predicts for a stencil formula: the
// standard deviation of the noise's part of D, sqrt(sum w_i^2) s / h^d
// (absolute errors only); drawn where at the smallest h it lies above twice
// the model's round-off (the noise, not the rounding, sets the floor: else
// it would retrace the model).
std::optional<std::vector<CurvePoint>> noiseFloor(const StudyCurves &now, std::size_t c)
{
    if (c >= now.noise.size())
        return std::nullopt;
    const NoiseEstimate &noise = now.noise[c];
    const Formula &formula = *now.chosen.experiments[c].formula;
    const std::vector<CurvePoint> &curve = now.overH[c].points;
    if (!noise.noise || now.choice.relative || formula.kind != FormulaKind::Stencil ||
        curve.empty() || !now.models[c].hasRoundOff)
        return std::nullopt;
    double squares = 0;
    for (const StencilPoint &point : formula.stencil)
        squares += point.weight * point.weight;
    const auto at = [&](double h) {
        return static_cast<double>(std::sqrt(squares) * *noise.noise /
                                   std::pow(h, formula.derivative));
    };
    if (!(at(curve.front().at) > 2 * now.models[c].roundOff(curve.front().at)))
        return std::nullopt;
    std::vector<CurvePoint> points;
    points.reserve(curve.size());
    for (const CurvePoint &point : curve) {
        const double value = at(point.at);
        points.push_back({point.at, value, !std::isfinite(value)});
    }
    return points;
}

// "noise at x: binary64 5.8E-11 (14 evaluations)", a precision once.
std::vector<std::string> noiseNotes(const StudyCurves &now, char separator)
{
    std::vector<std::string> notes;
    std::vector<Precision> seen;
    for (std::size_t c = 0; c < now.noise.size(); ++c) {
        const Precision precision = now.chosen.experiments[c].precision;
        if (std::find(seen.begin(), seen.end(), precision) != seen.end())
            continue;
        seen.push_back(precision);
        const NoiseEstimate &noise = now.noise[c];
        notes.push_back(
            "noise " + std::string(precisionInfo(precision).name) + " " +
            (noise.noise ? wideFigureNumber(*noise.noise, separator) : std::string("not found")) +
            " (" + std::to_string(noise.evaluations) + " evaluations)");
    }
    return notes;
}
} // namespace

StudyExperiments studyExperiments(const TestFunction &function, const StudyChoice &choice)
{
    StudyExperiments chosen;
    // Each formula with the first part of its curves' names and its colour.
    struct Ticked
    {
        const Formula *formula;
        std::string name;
        Rgb colour;
    };
    std::vector<Ticked> ticked;
    for (const FormulaId id : choice.formulas)
        for (const Formula &formula : formulas())
            if (formula.id == id && choice.derivatives.has(formula.derivative))
                ticked.push_back(
                    {&formula, derivativeText(formula.derivative) + " " + std::string(formula.name),
                     formula.colour});
    // Typed stencils after the rows, for each derivative, named by their
    // offsets ("stencil −2…2, f‴"), a colour for each stencil and
    // derivative. The choice's stencils were checked when it was read
    // (typedStencilsFault).
    std::size_t colour = 0;
    for (const int d : choice.derivatives.orders()) {
        const auto stencils = typedStencils(choice, d);
        if (!stencils)
            throw std::invalid_argument(stencils.error());
        for (const Formula *stencil : *stencils)
            ticked.push_back({stencil, std::string(stencil->caption),
                              kTypedStencilColours[colour++ % std::size(kTypedStencilColours)]});
    }
    // One formula in several precisions: the colour tells the precision
    // (the dash still does too, for greyscale); else it tells the formula.
    const bool colourByPrecision = ticked.size() == 1 && choice.precisions.size() > 1;
    // The one place a study's experiments get the choice's noise realisation.
    const TestFunction seeded = function.withSeed(choice.seed);
    for (const Ticked &one : ticked)
        for (const Precision precision : choice.precisions) {
            const PrecisionInfo &info = precisionInfo(precision);
            chosen.experiments.push_back({seeded, one.formula, precision, choice.relative});
            chosen.parts.push_back({one.name, std::string(info.name)});
            chosen.names.push_back(chosen.parts.back().first + ", " + chosen.parts.back().second);
            chosen.columns.push_back(std::string(one.formula->name) + "/" + std::string(info.name));
            chosen.styles.push_back({colourByPrecision ? info.colour : one.colour, info.dash});
        }
    return chosen;
}

int judgedCurve(const StudyExperiments &chosen, const std::string &judged)
{
    for (const std::vector<std::string> *names : {&chosen.names, &chosen.columns}) {
        const auto named = std::find(names->begin(), names->end(), judged);
        if (!judged.empty() && named != names->end())
            return int(named - names->begin());
    }
    int best = -1;
    // binary64 first: what most programs compute in; then the most bits.
    const auto rank = [](Precision precision) {
        return precision == Precision::Binary64    ? 1000
               : precision == Precision::Binary128 ? -1
                                                   : precisionInfo(precision).significandBits;
    };
    for (std::size_t c = 0; c < chosen.experiments.size(); ++c)
        if (best < 0 || rank(chosen.experiments[c].precision) >
                            rank(chosen.experiments[std::size_t(best)].precision))
            best = int(c);
    return best;
}

StudyCurves computeStudy(const TestFunction &function, const StudyChoice &choice,
                         const std::atomic<bool> *cancel, unsigned threads)
{
    StudyCurves out;
    out.choice = choice;
    out.caption = function.caption();
    out.chosen = studyExperiments(function, choice);
    const std::vector<double> widths = meshWidths(choice.hFrom, choice.hTo, choice.hPoints);
    const std::size_t count = out.chosen.experiments.size();
    out.overH.resize(count);
    out.figures.resize(count);
    out.models.resize(count);
    out.along.resize(count);
    out.noise.resize(count);
    parallelFor(count, threads, [&](std::size_t c) {
        const std::vector<Experiment> one{out.chosen.experiments[c]};
        out.overH[c] = std::move(sweepOverH(one, choice.x, widths, cancel).front());
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        out.noise[c] = estimateNoise(one.front(), choice.x);
        out.figures[c] = curveFigures(one.front(), choice.x, out.overH[c], out.noise[c]);
        out.models[c] = models(one.front(), choice.x);
        out.along[c] = std::move(
            alongX(one, choice.x0, choice.x1, choice.alongIntervals, choice.alongH, cancel)
                .front());
    });
    return out;
}

std::string keptName(const StudyChoice &kept, const StudyChoice &now, int number, char separator)
{
    std::vector<std::string> parts;
    if (kept.function != now.function)
        parts.push_back(kept.function);
    if (kept.x != now.x)
        parts.push_back("x = " + FloatToStr(kept.x, separator));
    if (kept.alongH != now.alongH)
        parts.push_back("h = " + FloatToStr(kept.alongH, separator));
    if (kept.seed != now.seed)
        parts.push_back("seed " + std::to_string(kept.seed));
    if (kept.relative != now.relative)
        parts.push_back(kept.relative ? "relative" : "absolute");
    if (kept.precisions != now.precisions)
        for (const Precision precision : kept.precisions)
            parts.push_back(std::string(precisionInfo(precision).name));
    if (kept.formulas != now.formulas || kept.derivatives != now.derivatives)
        parts.push_back("formulas");
    if (parts.empty())
        return "kept " + std::to_string(number);
    std::string name;
    for (const std::string &part : parts)
        name += (name.empty() ? "" : ", ") + part;
    return name;
}

namespace {
std::string hTitle(const StudyCurves &now, char separator)
{
    return now.caption + ", error against h at x = " + FloatToStr(now.choice.x, separator);
}

// The significant digits of curve c's errors in the data: its precision's.
int curveDigits(const StudyCurves &set, std::size_t c)
{
    return precisionInfo(set.chosen.experiments[c].precision).valueDigits;
}

void addKept(Figure &figure, const StudyCurves &now, const std::vector<KeptCurves> &kept,
             char separator, bool overH)
{
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const StudyCurves &set = kept[k].curves;
        // Appended, not added up: GCC 12 at -O3 warns wrongly on a short
        // literal added before a string.
        std::string prefix(1, '[');
        prefix.append(keptName(set.choice, now.choice, int(k) + 1, separator)).append("] ");
        const auto &curves = overH ? set.overH : set.along;
        for (std::size_t c = 0; c < curves.size(); ++c) {
            figure.curves.push_back(
                {prefix + set.chosen.names[c], curves[c].points, fadedStyle(set.chosen.styles[c])});
            figure.curves.back().digits = curveDigits(set, c);
            if (c < set.chosen.columns.size())
                figure.curves.back().column =
                    "kept" + std::to_string(k + 1) + ":" + set.chosen.columns[c];
        }
    }
}

// A present curve with the parts of its name.
FigureCurve presentCurve(const StudyCurves &now, std::size_t c, std::vector<CurvePoint> points,
                         std::string detail)
{
    FigureCurve curve{now.chosen.names[c] + detail, std::move(points), now.chosen.styles[c]};
    curve.digits = curveDigits(now, c);
    if (c < now.chosen.parts.size()) {
        curve.firstPart = now.chosen.parts[c].first;
        curve.secondPart = now.chosen.parts[c].second;
        curve.detail = std::move(detail);
    }
    if (c < now.chosen.columns.size())
        curve.column = now.chosen.columns[c];
    return curve;
}

// The shortest decimal that reads back to the value: "1e-16", "0.001".
std::string exactText(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The data's comment lines: the program, the function, the derivatives and
// the kind of error; then where the figure looks.
std::vector<std::string> dataNotes(const StudyCurves &now)
{
    const StudyChoice &choice = now.choice;
    std::string derivatives;
    for (const int d : choice.derivatives.orders())
        derivatives += (derivatives.empty() ? "" : ", ") + std::string(derivativeNames(d).plain);
    return {"slopewise " SLOPEWISE_VERSION, "function: " + now.caption,
            "derivatives: " + (derivatives.empty() ? std::string("none") : derivatives),
            std::string("error: ") + (choice.relative ? "relative" : "absolute")};
}

// The range across an empty figure keeps, and why nothing is drawn.
void sayWhyEmpty(Figure &figure, const StudyCurves &now, bool overH)
{
    const StudyChoice &choice = now.choice;
    if (overH) {
        figure.emptyFrom = std::log10(choice.hFrom);
        figure.emptyTo = std::log10(choice.hTo);
    } else {
        figure.emptyFrom = choice.x0;
        figure.emptyTo = choice.x1;
    }
    if (choice.precisions.empty())
        figure.emptyText = "nothing to draw: no precision ticked";
    else if (now.chosen.experiments.empty())
        figure.emptyText = "nothing to draw: no formula ticked";
    else
        figure.emptyText = "nothing to draw: every point failed";
}
} // namespace

Figure studyHFigure(const StudyCurves &now, const std::vector<KeptCurves> &kept,
                    std::optional<double> meshH, char separator)
{
    Figure figure;
    figure.title = hTitle(now, separator);
    figure.xTitle = "h";
    figure.yTitle = now.choice.relative ? "relative error" : "error";
    figure.logX = true;
    figure.separator = separator;
    if (now.choice.models)
        for (std::size_t c = 0; c < now.overH.size(); ++c) {
            const ModelTerms &terms = now.models[c];
            if (terms.failed)
                continue;
            figure.curves.push_back(
                {"", modelPoints(now.overH[c].points, terms, true), modelStyle()});
            if (terms.hasRoundOff)
                figure.curves.push_back(
                    {"", modelPoints(now.overH[c].points, terms, false), modelStyle()});
            if (std::optional<std::vector<CurvePoint>> floor = noiseFloor(now, c))
                figure.curves.push_back({"", std::move(*floor), noiseFloorStyle()});
        }
    figure.readoutNotes = noiseNotes(now, separator);
    addKept(figure, now, kept, separator, true);
    for (std::size_t c = 0; c < now.overH.size(); ++c) {
        const CurveFigures &f = now.figures[c];
        std::string detail;
        if (f.slope)
            detail += ": slope " + Format("%1.2f", {f.slope->slope}, separator);
        if (f.best.index >= 0) {
            detail +=
                (f.slope ? ", " : ": ") + std::string("best h ") + shortNumber(f.best.h, separator);
            // The valley may lie beyond the range: h is where the range stops.
            if (f.best.atRangeEnd)
                detail += " at the range's end";
            figure.marks.push_back({f.best.h, f.best.error, now.chosen.styles[c].colour, false});
        }
        if (now.choice.models && f.modelH && f.modelError)
            figure.marks.push_back({*f.modelH, *f.modelError, now.chosen.styles[c].colour, true});
        figure.curves.push_back(presentCurve(now, c, now.overH[c].points, detail));
    }
    if (meshH)
        figure.lines.push_back({*meshH, "Mesh h = " + FloatToStr(*meshH, separator)});
    sayWhyEmpty(figure, now, true);
    figure.dataNotes = dataNotes(now);
    figure.dataNotes.push_back("x: " + exactText(now.choice.x));
    figure.dataNotes.push_back("h: " + std::to_string(now.choice.hPoints) + " points from " +
                               exactText(now.choice.hFrom) + " to " + exactText(now.choice.hTo));
    return figure;
}

Figure studyXFigure(const StudyCurves &now, const std::vector<KeptCurves> &kept, char separator)
{
    Figure figure;
    figure.title =
        now.caption + ", error along x at h = " + FloatToStr(now.choice.alongH, separator);
    figure.xTitle = "x";
    figure.yTitle = now.choice.relative ? "relative error" : "error";
    figure.logX = false;
    figure.separator = separator;
    addKept(figure, now, kept, separator, false);
    for (std::size_t c = 0; c < now.along.size(); ++c)
        figure.curves.push_back(presentCurve(now, c, now.along[c].points, {}));
    // The batch's figure has no present x.
    if (std::isfinite(now.choice.x))
        figure.lines.push_back({now.choice.x, "x = " + FloatToStr(now.choice.x, separator)});
    sayWhyEmpty(figure, now, false);
    figure.dataNotes = dataNotes(now);
    figure.dataNotes.push_back("x: " + std::to_string(now.choice.alongIntervals) +
                               " intervals from " + exactText(now.choice.x0) + " to " +
                               exactText(now.choice.x1));
    figure.dataNotes.push_back("h: " + exactText(now.choice.alongH));
    return figure;
}

QImage studyImage(const Figure &figure, QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintFigure(painter, figure, QSizeF(size));
    return image;
}

namespace {
const FigureCurve *firstMeasured(const Figure &figure)
{
    for (const FigureCurve &curve : figure.curves)
        if (!curve.style.model && !curve.points.empty())
            return &curve;
    return nullptr;
}
} // namespace

int nearestPointIndex(const Figure &figure, double value)
{
    const FigureCurve *first = firstMeasured(figure);
    if (!first)
        return -1;
    const auto distance = [&](double across) {
        return figure.logX ? std::fabs(std::log10(across) - std::log10(value))
                           : std::fabs(across - value);
    };
    int best = 0;
    for (int k = 1; k < int(first->points.size()); ++k)
        if (distance(first->points[k].at) < distance(first->points[best].at))
            best = k;
    return best;
}

std::string studyReadout(const Figure &figure, int index, char separator)
{
    const FigureCurve *first = firstMeasured(figure);
    if (!first || index < 0 || index >= int(first->points.size()))
        return {};
    const double across = first->points[index].at;
    std::string text = figure.xTitle + " = " + shortNumber(across, separator) + ":";
    bool any = false;
    const auto add = [&](const std::string &name, const CurvePoint &point) {
        text.append(any ? "; " : " ")
            .append(name)
            .append(" ")
            .append(point.failed ? "failed (" + std::string(failureReasonText(point.reason)) + ')'
                                 : wideFigureNumber(point.error, separator));
        any = true;
    };
    for (const FigureBand &band : figure.bands)
        if (index < int(band.centre.size()))
            add(band.centreName, band.centre[index]);
    // The present curves, then the kept ones that have a point at the same
    // place across.
    for (const bool faded : {false, true})
        for (const FigureCurve &curve : figure.curves) {
            if (curve.style.model || curve.style.faded != faded)
                continue;
            const std::string name = curve.name.substr(0, curve.name.find(':'));
            if (!faded) {
                if (index < int(curve.points.size()))
                    add(name, curve.points[index]);
                continue;
            }
            const auto at =
                std::find_if(curve.points.begin(), curve.points.end(),
                             [&](const CurvePoint &point) { return point.at == across; });
            if (at != curve.points.end())
                add(name, *at);
        }
    for (const std::string &note : figure.readoutNotes)
        text.append("; ").append(note);
    return text;
}

std::string studyDescription(const Figure &figure, char separator)
{
    std::string text;
    double low = INFINITY, high = -INFINITY;
    WideReal eLow = INFINITY, eHigh = -INFINITY;
    for (const FigureCurve &curve : figure.curves) {
        if (curve.style.model)
            continue;
        text += (text.empty() ? "" : "; ") + curve.name;
        for (const CurvePoint &point : curve.points) {
            low = std::min(low, point.at);
            high = std::max(high, point.at);
            if (!point.failed && point.error > 0) {
                eLow = std::min(eLow, point.error);
                eHigh = std::max(eHigh, point.error);
            }
        }
    }
    for (const FigureBand &band : figure.bands)
        text.append(text.empty() ? "" : "; ")
            .append(band.centreName)
            .append(" in a band of ")
            .append(band.name);
    if (text.empty())
        return "No curve";
    text += ". " + figure.xTitle + " from " + FloatToStr(low, separator) + " to " +
            FloatToStr(high, separator);
    if (eLow <= eHigh)
        text += ", " + figure.yTitle + " from " + wideFigureNumber(eLow, separator) + " to " +
                wideFigureNumber(eHigh, separator);
    for (const FigureLine &line : figure.lines)
        text += "; " + line.name;
    return text;
}

std::string studyCsv(const Figure &figure)
{
    std::vector<const FigureCurve *> columns;
    // A kept curve over other widths has no place in the table's rows.
    const auto sameAcross = [&](const FigureCurve &curve) {
        const FigureCurve &first = *columns.front();
        return curve.points.size() == first.points.size() &&
               std::equal(curve.points.begin(), curve.points.end(), first.points.begin(),
                          [](const CurvePoint &a, const CurvePoint &b) { return a.at == b.at; });
    };
    for (const FigureCurve &curve : figure.curves)
        if (!curve.style.model && (columns.empty() || sameAcross(curve)))
            columns.push_back(&curve);
    // A cell in quotes only where it needs them.
    const auto quoted = [](const std::string &cell) {
        if (cell.find_first_of(",\"\n") == std::string::npos)
            return cell;
        std::string out = "\"";
        for (char c : cell)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    const auto number = [](double value) { return copiedNumber(value); };
    // A band's centre, low and high edge come first, over the same points.
    std::string csv;
    for (const std::string &note : figure.dataNotes)
        csv.append("# ").append(note).append(1, '\n');
    csv += quoted(figure.xTitle);
    for (const FigureBand &band : figure.bands)
        for (const std::string &name :
             {band.centreName, band.name + " (low)", band.name + " (high)"})
            csv.append(1, ',').append(quoted(name));
    for (const FigureCurve *curve : columns)
        csv.append(1, ',').append(quoted(curve->column.empty() ? curve->name : curve->column));
    csv += "\n";
    const std::size_t rows = columns.empty() ? 0 : columns.front()->points.size();
    for (std::size_t k = 0; k < rows; ++k) {
        csv += number(columns.front()->points[k].at);
        for (const FigureBand &band : figure.bands) {
            const bool good = k < band.centre.size() && !band.centre[k].failed;
            // A band's values are widths h: Doubles.
            for (const double value : {good ? static_cast<double>(band.centre[k].error) : 0.0,
                                       good ? band.low[k] : 0.0, good ? band.high[k] : 0.0})
                csv.append(1, ',').append(good ? number(value) : std::string());
        }
        for (const FigureCurve *curve : columns) {
            csv += ",";
            if (k < curve->points.size() && !curve->points[k].failed)
                csv += wideText(curve->points[k].error, curve->digits);
        }
        csv += "\n";
    }
    return csv;
}
