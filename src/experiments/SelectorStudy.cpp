/*
 * Measures how close the steps h picked by selectors come to the best error a sweep over h can
 * reach. judgeSelectors handles one x: it sweeps for the best error, then scores each selector's h
 * against the same reference. judgeSelectorsAlongX repeats that over a grid in parallel, and
 * summarizeSelectors condenses the points into one line per selector. Outcomes are matched to
 * selectors by position alone, so the same selectors in the same order must be passed to both
 * stages.
 */
#include "experiments/SelectorStudy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "compute/CurveSummary.h"
#include "compute/DifferenceRun.h"
#include "compute/Sweep.h"
#include "experiments/Study.h"
#include "platform/ParallelFor.h"

std::vector<double> selectorSweepWidths()
{
    return meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
}

namespace {
// The widths around the best one whose window medians stay within
// kBandFactor times the best median; a failed width ends the run.
std::pair<double, double> goodBand(const std::vector<CurvePoint> &sweep, const RobustBest &best)
{
    const std::vector<WideReal> levels = windowMedians(sweep);
    const WideReal limit = kBandFactor * best.median;
    const auto good = [&](std::size_t k) { return !sweep[k].failed && levels[k] <= limit; };
    // best.index must not be negative, or the cast would give a huge index; judgeSelectors calls
    // this only after a best was found.
    std::size_t low = std::size_t(best.index), high = low;
    // The walk stops at the first width that is not good, so a good one beyond a gap stays outside
    // the band. The bound is tested first, which keeps low - 1 from wrapping at 0.
    while (low > 0 && good(low - 1))
        --low;
    while (high + 1 < sweep.size() && good(high + 1))
        ++high;
    return {sweep[low].at, sweep[high].at};
}
} // namespace

SelectorPoint judgeSelectors(const Experiment &experiment, double x,
                             std::span<const StepSelector *const> selectors,
                             const std::vector<double> &widths)
{
    SelectorPoint point;
    point.x = x;
    point.digits = precisionInfo(experiment.precision).valueDigits;
    const Reference ref = reference(experiment, x);
    const std::vector<CurvePoint> sweep = sweepOverH({experiment}, x, widths)[0].points;
    const RobustBest best = robustBestH(sweep);
    point.bestFailed = ref.failed || best.index < 0;
    if (ref.failed)
        point.bestFailure = ref.why;
    else if (point.bestFailed) {
        // With a usable reference but no best, the reason shown is the most frequent one among the
        // failed widths.
        FailureTally tally;
        for (const CurvePoint &at : sweep)
            if (at.failed)
                tally.add(at.reason);
        point.bestFailure = tally.mostCommon();
    }
    point.bestH = best.h;
    point.bestError = best.median;
    if (!point.bestFailed) {
        const auto [low, high] = goodBand(sweep, best);
        point.bandLow = low;
        point.bandHigh = high;
    }
    point.outcomes.reserve(selectors.size());
    // Each selector gets an outcome even when it fails, which keeps the positions aligned with the
    // selectors.
    for (const StepSelector *selector : selectors) {
        SelectorOutcome outcome;
        // The selector runs even when the reference failed, so its choice and evaluation count are
        // still recorded.
        outcome.choice = selector->choose(experiment, x);
        outcome.failed = outcome.choice.failed || ref.failed;
        // A selector's own failure takes precedence over a failed reference.
        if (outcome.choice.failed)
            outcome.failure = outcome.choice.failure;
        else if (ref.failed) {
            outcome.reason = ref.why;
            outcome.failure = failureReasonText(ref.why);
        } else {
            const PointError e = pointError(experiment, ref, outcome.choice.h);
            outcome.failed = e.failed;
            outcome.error = e.error;
            if (e.failed) {
                outcome.reason = e.reason;
                outcome.failure = failureReasonText(e.reason);
            }
        }
        if (!outcome.failed && !point.bestFailed) {
            // An error of 3e-9 against a best of 1e-9 gives 3. The best is a median, not the least
            // single error, so a ratio below 1 can occur. With a best of 0 the ratio is 1 for an
            // error of 0 and infinite otherwise.
            if (point.bestError > 0)
                outcome.ratio = static_cast<double>(outcome.error / point.bestError);
            else
                outcome.ratio = outcome.error == 0 ? 1 : std::numeric_limits<double>::infinity();
        }
        point.outcomes.push_back(std::move(outcome));
    }
    return point;
}

std::vector<SelectorPoint> judgeSelectorsAlongX(const Experiment &experiment, double x0, double x1,
                                                int n,
                                                std::span<const StepSelector *const> selectors,
                                                const std::atomic<bool> *cancel, unsigned threads)
{
    const std::vector<double> widths = selectorSweepWidths();
    const double dx = gridStep(x0, x1, n);
    // n intervals have n + 1 grid points. The vector gets its full size first, so each task writes
    // only its own element.
    std::vector<SelectorPoint> points(static_cast<std::size_t>(n) + 1);
    parallelFor(points.size(), threads, [&](std::size_t i) {
        // Points skipped after a cancel keep their default, with no outcomes; summarizeSelectors
        // indexes the outcomes, so it must not be given such a list.
        if (!(cancel && cancel->load(std::memory_order_relaxed)))
            points[i] =
                judgeSelectors(experiment, gridPointX(x0, dx, std::int32_t(i)), selectors, widths);
    });
    return points;
}

namespace {
// The ceil(q m)-th smallest of m sorted values (at least the first).
double nearestRank(const std::vector<double> &sorted, double q)
{
    // sorted must not be empty. With 5 values, q = 0.5 gives ceil(2.5) = 3, the third smallest,
    // and q = 0.9 gives ceil(4.5) = 5, the largest. Nothing is averaged, so the result is one of
    // the ratios.
    const auto m = static_cast<double>(sorted.size());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(q * m)));
    return sorted[rank - 1];
}
} // namespace

std::vector<SelectorSummary> summarizeSelectors(const std::vector<SelectorPoint> &points,
                                                std::span<const StepSelector *const> selectors)
{
    std::vector<SelectorSummary> table;
    for (std::size_t s = 0; s < selectors.size(); ++s) {
        SelectorSummary line;
        line.selector = selectors[s];
        std::vector<double> ratios;
        // The reasons in the order first met, and how often each.
        std::vector<std::pair<std::string, int>> reasons;
        const auto count = [&](const std::string &reason) {
            ++line.failures;
            for (auto &[text, times] : reasons)
                if (text == reason) {
                    ++times;
                    return;
                }
            reasons.emplace_back(reason, 1);
        };
        long evaluations = 0;
        for (const SelectorPoint &point : points) {
            const SelectorOutcome &outcome = point.outcomes[s];
            ++line.points;
            // Failed points count here too, so the mean is over all points and not just those with
            // a ratio.
            evaluations += outcome.choice.evaluations;
            // Where the sweep failed, its reason (f overflows) tells more
            // than a selector's own (f fails at a sample).
            if (point.bestFailed)
                count(std::string(failureReasonText(point.bestFailure)));
            else if (outcome.failed)
                count(outcome.failure);
            else
                ratios.push_back(outcome.ratio);
        }
        // max_element returns the first of equal maxima, so a tie goes to the reason met first.
        const auto most =
            std::max_element(reasons.begin(), reasons.end(),
                             [](const auto &a, const auto &b) { return a.second < b.second; });
        if (most != reasons.end())
            line.commonFailure = most->first;
        std::sort(ratios.begin(), ratios.end());
        // NaN marks a selector without a single ratio. Infinite ratios sort last, so they reach a
        // figure only when there are enough of them.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        line.medianRatio = ratios.empty() ? nan : nearestRank(ratios, 0.5);
        line.ratio90 = ratios.empty() ? nan : nearestRank(ratios, 0.9);
        line.meanEvaluations = line.points > 0 ? static_cast<double>(evaluations) / line.points : 0;
        table.push_back(line);
    }
    return table;
}
