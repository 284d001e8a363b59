#include "batch/SelectorBatch.h"

#include <charconv>
#include <cmath>

namespace {
// 17 significant digits, "." always: reads back to the same Double.
void appendNumber(std::string &out, double value)
{
    char text[32];
    out.append(text,
               std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr);
}

void appendField(std::string &out, double value, bool failed)
{
    out += '\t';
    if (failed)
        out += "fail";
    else
        appendNumber(out, value);
}

// A ratio of the summary, "none" when no point gave one (the selector
// failed everywhere), as the study summaries write a missing figure.
void appendRatio(std::string &out, double ratio)
{
    out += '\t';
    if (std::isnan(ratio))
        out += "none";
    else
        appendNumber(out, ratio);
}
} // namespace

Expected<std::vector<const StepSelector *>, std::string> parseSelectorList(std::string_view list)
{
    std::vector<const StepSelector *> selectors;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const StepSelector *selector = stepSelectorByName(name);
        if (!selector)
            return "Unknown selector '" + std::string(name) + "'";
        selectors.push_back(selector);
        if (comma == std::string_view::npos)
            return selectors;
        list.remove_prefix(comma + 1);
    }
}

std::string selectorAlongXText(const std::vector<SelectorPoint> &points,
                               std::span<const StepSelector *const> selectors)
{
    std::string out = "x\tbest_h\tbest_error";
    for (const StepSelector *selector : selectors)
        for (const char *column : {"/h", "/error", "/evaluations"})
            out.append("\t").append(selector->name).append(column);
    out += '\n';
    for (const SelectorPoint &point : points) {
        appendNumber(out, point.x);
        appendField(out, point.bestH, point.bestFailed);
        appendField(out, point.bestError, point.bestFailed);
        for (const SelectorOutcome &outcome : point.outcomes) {
            appendField(out, outcome.choice.h, outcome.failed);
            appendField(out, outcome.error, outcome.failed);
            out += '\t' + std::to_string(outcome.choice.evaluations);
        }
        out += '\n';
    }
    return out;
}

std::string selectorSummaryText(const std::vector<SelectorSummary> &table)
{
    std::string out = "selector\tmedian_ratio\tratio_90\tfailures\tmean_evaluations\n";
    for (const SelectorSummary &line : table) {
        out.append(line.selector->name);
        appendRatio(out, line.medianRatio);
        appendRatio(out, line.ratio90);
        out += '\t' + std::to_string(line.failures);
        appendField(out, line.meanEvaluations, false);
        out += '\n';
    }
    return out;
}

std::optional<std::string> writeSelectorStudy(const std::vector<Experiment> &experiments, double x0,
                                              double x1, int n, const std::string &list,
                                              bool summary, OutputFile &out)
{
    const auto selectors = parseSelectorList(list);
    if (!selectors)
        return selectors.error();
    if (experiments.size() != 1)
        return "option '--selectors' takes one formula and one precision";
    const std::vector<SelectorPoint> points =
        judgeSelectorsAlongX(experiments.front(), x0, x1, n, *selectors);
    out.write(summary ? selectorSummaryText(summarizeSelectors(points, *selectors))
                      : selectorAlongXText(points, *selectors));
    out.flush();
    return std::nullopt;
}
