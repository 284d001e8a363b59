#include "batch/SelectorBatch.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "batch/BatchRun.h"
#include "batch/LongRun.h"
#include "compute/DifferenceRun.h"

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

// An error with the precision's digits.
void appendError(std::string &out, WideReal error, bool failed, int digits)
{
    out += '\t';
    if (failed)
        out += "fail";
    else
        out += wideText(error, digits);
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

namespace {
std::string selectorHeader(std::span<const StepSelector *const> selectors)
{
    std::string out = "x\tbest_h\tbest_error";
    for (const StepSelector *selector : selectors)
        for (const char *column : {"/h", "/error", "/evaluations"})
            out.append("\t").append(selector->name).append(column);
    out += '\n';
    return out;
}

void appendSelectorRow(std::string &out, const SelectorPoint &point)
{
    appendNumber(out, point.x);
    appendField(out, point.bestH, point.bestFailed);
    appendError(out, point.bestError, point.bestFailed, point.digits);
    for (const SelectorOutcome &outcome : point.outcomes) {
        appendField(out, outcome.choice.h, outcome.failed);
        appendError(out, outcome.error, outcome.failed, point.digits);
        out += '\t' + std::to_string(outcome.choice.evaluations);
    }
    out += '\n';
}
} // namespace

std::string selectorAlongXText(const std::vector<SelectorPoint> &points,
                               std::span<const StepSelector *const> selectors)
{
    std::string out = selectorHeader(selectors);
    for (const SelectorPoint &point : points)
        appendSelectorRow(out, point);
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

namespace {
// The sweeps of the judged points: whether any found a best h, and the
// failures' reasons where none did.
class SweepFailures
{
  public:
    void add(const SelectorPoint &point)
    {
        if (point.bestFailed)
            m_tally.add(point.bestFailure);
        else
            m_anyBest = true;
    }
    // kExitDone where a sweep found a best h; else a line on `err` and
    // kExitError.
    int report(int err) const
    {
        if (m_anyBest || m_tally.failures == 0)
            return kExitDone;
        writeQuietly(err, "slopewise-batch: the sweep failed at every x: " +
                              std::string(failureReasonText(m_tally.mostCommon())) + '\n');
        return kExitError;
    }

  private:
    FailureTally m_tally;
    bool m_anyBest = false;
};
} // namespace

Expected<int, std::string> writeSelectorStudy(
    const std::vector<Experiment> &experiments, double x0, double x1, std::int32_t n,
    const std::string &list, bool summary, OutputFile &out, int progressFd,
    const std::function<void(std::vector<SelectorPoint>, std::vector<SelectorSummary>,
                             std::vector<const StepSelector *>)> &plot)
{
    const auto selectors = parseSelectorList(list);
    if (!selectors)
        return selectors.error();
    if (experiments.size() != 1)
        return std::string("option '--selectors' takes one formula and one precision");
    const Experiment &experiment = experiments.front();
    const std::vector<double> widths = selectorSweepWidths();
    const double dx = gridStep(x0, x1, n);
    const auto pointAt = [&](std::int64_t i) {
        return judgeSelectors(experiment, gridPointX(x0, dx, std::int32_t(i)), *selectors, widths);
    };
    if (!summary && !plot) {
        // Row by row: the memory does not grow with N.
        out.write(selectorHeader(*selectors));
        SweepFailures sweeps;
        for (std::int64_t i = 0; i <= n; ++i) {
            const SelectorPoint point = pointAt(i);
            sweeps.add(point);
            appendSelectorRow(out.buffer(), point);
            out.written();
        }
        out.flush();
        return sweeps.report(progressFd);
    }
    // The summary and the figure need every point: their memory is checked
    // first.
    const std::uint64_t count = std::uint64_t(n) + 1;
    checkMemoryRoom(count * (sizeof(SelectorPoint) + selectors->size() * sizeof(SelectorOutcome)));
    std::vector<SelectorPoint> points;
    points.reserve(count);
    Progress progress(progressFd, std::int64_t(count));
    for (std::int64_t i = 0; i <= n; ++i) {
        points.push_back(pointAt(i));
        progress.at(i + 1);
    }
    SweepFailures sweeps;
    for (const SelectorPoint &point : points)
        sweeps.add(point);
    std::vector<SelectorSummary> table = summarizeSelectors(points, *selectors);
    if (summary) {
        out.write(selectorSummaryText(table));
    } else {
        out.write(selectorHeader(*selectors));
        for (const SelectorPoint &point : points) {
            appendSelectorRow(out.buffer(), point);
            out.written();
        }
    }
    out.flush();
    if (plot)
        plot(std::move(points), std::move(table), *selectors);
    return sweeps.report(progressFd);
}
