#include "display/SelectorPlot.h"

#include <cmath>

#include "display/FigureNumber.h"
#include "platform/NumberText.h"

SelectorCurves computeSelectorCurves(const Experiment &experiment, std::string caption,
                                     std::string experimentName, double x0, double x1, int n,
                                     std::span<const StepSelector *const> selectors)
{
    SelectorCurves curves;
    curves.caption = std::move(caption);
    curves.experimentName = std::move(experimentName);
    curves.selectors.assign(selectors.begin(), selectors.end());
    curves.points = judgeSelectorsAlongX(experiment, x0, x1, n, selectors);
    curves.summary = summarizeSelectors(curves.points, selectors);
    return curves;
}

QColor selectorColour(SelectorId id)
{
    return toQColor(stepSelectors()[std::size_t(id)].colour);
}

namespace {
// Why a selector failed at every point: its one reason, "failed at every
// point" for several; empty when it did not.
std::string failedEverywhere(const SelectorCurves &curves, std::size_t s)
{
    std::string reason;
    for (const SelectorPoint &point : curves.points) {
        const SelectorOutcome &outcome = point.outcomes[s];
        if (!outcome.failed)
            return {};
        if (reason.empty())
            reason = outcome.failure;
        else if (reason != outcome.failure)
            reason = "failed at every point";
    }
    return curves.points.empty() || !reason.empty() ? reason : "failed at every point";
}

// The selector's name with the reason it failed at every point, if it did.
std::string nameWithReason(const SelectorCurves &curves, std::size_t s, std::string name)
{
    if (const std::string reason = failedEverywhere(curves, s); !reason.empty())
        name.append(": ").append(reason);
    return name;
}

// "0 of 201"; with failures their most common reason, "12 of 201: f
// overflows".
std::string failuresText(const SelectorSummary &line)
{
    std::string text = std::to_string(line.failures) + " of " + std::to_string(line.points);
    if (line.failures > 0 && !line.commonFailure.empty())
        text.append(": ").append(line.commonFailure);
    return text;
}

std::string ratioText(double ratio, char separator)
{
    if (std::isnan(ratio))
        return "\u2013";
    return figureNumber(ratio, separator);
}
} // namespace

Figure selectorFigure(const SelectorCurves &curves, char separator)
{
    Figure figure;
    figure.title = curves.caption + ", chosen h along x: " + curves.experimentName;
    // One character each, set as such: GCC 12 at -O3 warns wrongly on the
    // assignment of a one-letter literal here.
    figure.xTitle.assign(1, 'x');
    figure.yTitle.assign(1, 'h');
    figure.logX = false;
    figure.separator = separator;
    figure.markFailures = true;
    // Where every point failed, the plot keeps the span of x and says why.
    if (!curves.points.empty()) {
        figure.emptyFrom = curves.points.front().x;
        figure.emptyTo = curves.points.back().x;
    }
    figure.emptyText = "nothing to draw: every point failed";
    FigureBand band;
    band.centreName = "best h (measured)";
    band.name.append("error within ")
        .append(FloatToStr(kBandFactor, separator))
        .append("\u00d7 best");
    for (const SelectorPoint &point : curves.points) {
        band.centre.push_back({point.x, point.bestH, point.bestFailed, point.bestFailure});
        band.low.push_back(point.bandLow);
        band.high.push_back(point.bandHigh);
    }
    figure.bands.push_back(std::move(band));
    for (std::size_t s = 0; s < curves.selectors.size(); ++s) {
        const StepSelector &selector = *curves.selectors[s];
        FigureCurve curve;
        // The fixed rule's caption spells its formula; the legend's name is
        // short.
        curve.name =
            nameWithReason(curves, s,
                           selector.id == SelectorId::Fixed ? std::string("fixed")
                                                            : std::string(selector.caption));
        // The colour follows the selector, so a line keeps its colour when
        // others are switched off; its measured-noise form is dashed.
        curve.style = {selector.colour, isNoiseForm(selector) ? kDashed : kSolid};
        for (const SelectorPoint &point : curves.points) {
            const SelectorOutcome &outcome = point.outcomes[s];
            curve.points.push_back({point.x, outcome.choice.h, outcome.failed, outcome.reason});
        }
        figure.curves.push_back(std::move(curve));
    }
    return figure;
}

std::array<std::string, kSelectorColumns> selectorTableHeader()
{
    return {"Selector", "Median ratio", "90% ratio", "Failures", "Mean evaluations"};
}

std::array<std::string, kSelectorColumns> selectorTableHeaderTips()
{
    const std::string ratio =
        "of the selector's error over the best error along x. The best error at"
        " an x is the median error within \u00b10.1 decade of the best h of a sweep"
        " of 400 h (the valley's level, so that one lucky h does not set it);"
        " below 1 the selector's h was luckier than the valley's level.";
    return {"The step selector (and why it failed at every point, where it did)",
            "The median " + ratio, "The 90th percentile " + ratio,
            "The points where the selector or the sweep failed, of the points judged,"
            " and the most common reason",
            "The mean number of evaluations of f per point"};
}

std::vector<std::array<std::string, kSelectorColumns>>
selectorTableRows(const SelectorCurves &curves, char separator)
{
    std::vector<std::array<std::string, kSelectorColumns>> rows;
    for (std::size_t s = 0; s < curves.summary.size(); ++s) {
        const SelectorSummary &line = curves.summary[s];
        rows.push_back({nameWithReason(curves, s, std::string(line.selector->caption)),
                        ratioText(line.medianRatio, separator), ratioText(line.ratio90, separator),
                        failuresText(line), figureNumber(line.meanEvaluations, separator)});
    }
    return rows;
}
