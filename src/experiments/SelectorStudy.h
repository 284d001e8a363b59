#pragma once

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "experiments/Experiment.h"
#include "experiments/StepSelectors.h"

// Step selectors judged along x: at each grid point the h each selector
// picks and the error that h gives, beside the best h and error measured by
// a sweep over h at that x.

// One selector at one x.
struct SelectorOutcome
{
    StepChoice choice;
    // The experiment's error at choice.h.
    WideReal error = 0;
    // The selector failed, or its h gave a failed point.
    bool failed = false;
    // Why: the selector's reason (choice.failure) or the failed point's
    // (failureReasonText: "f overflows"); `reason` NoStepChosen for the
    // selector's own, else the point's.
    std::string failure;
    FailureReason reason = FailureReason::NoStepChosen;
    // error / the sweep's best error (1 where both are 0, +inf where only
    // the best is 0); meaningless when failed or when the sweep failed.
    double ratio = 0;
};

// One x: the sweep's robust best h (compute/CurveSummary.h: the smallest
// median over +-0.1 decade) and its best error, taken as the median of that
// window (the valley's level, which one lucky sample cannot lower), and
// each selector's outcome in the order given.
struct SelectorPoint
{
    double x = 0;
    double bestH = 0;
    WideReal bestError = 0;
    // The significant digits of its errors in text: the precision's.
    int digits = 17;
    // The band of good h around bestH: the widest run of sweep widths
    // around it whose window medians (the same +-0.1 decade windows) stay
    // within kBandFactor times bestError; bandLow <= bestH <= bandHigh.
    double bandLow = 0, bandHigh = 0;
    // Every point of the sweep failed (or the exact derivative does not
    // exist at x): no best h, no band, no ratios.
    bool bestFailed = false;
    // Why, when bestFailed: the reference's reason, or the most common
    // reason among the sweep's points.
    FailureReason bestFailure = FailureReason::OutsideDomain;
    std::vector<SelectorOutcome> outcomes;
};

// How far above the best error the band of good h reaches.
constexpr double kBandFactor = 4;

// The sweep's mesh widths: 400 from 1E-16 to 1 (compute/Sweep.h).
std::vector<double> selectorSweepWidths();

// The study at one x over the given widths.
SelectorPoint judgeSelectors(const Experiment &experiment, double x,
                             std::span<const StepSelector *const> selectors,
                             const std::vector<double> &widths);

// The study at the N + 1 grid points of [x0, x1] (the main window's grid
// rule: gridStep, gridPointX) over selectorSweepWidths(), the points shared
// among up to `threads` threads. When `cancel` becomes true the points not
// yet begun are left empty (the caller drops them).
std::vector<SelectorPoint> judgeSelectorsAlongX(const Experiment &experiment, double x0, double x1,
                                                int n,
                                                std::span<const StepSelector *const> selectors,
                                                const std::atomic<bool> *cancel = nullptr,
                                                unsigned threads = 1);

// One selector's line of the summary table over every judged point: the
// median and the 90th percentile of its ratios (nearest rank over its
// successful points, where neither it nor the sweep failed: the
// ceil(q m)-th smallest of m), its failures (the points where it or the
// sweep failed) with their most common reason, and its mean evaluations of
// f per point (failed points included). With no successful point the
// ratios are NaN.
struct SelectorSummary
{
    const StepSelector *selector = nullptr;
    double medianRatio = 0;
    double ratio90 = 0;
    int failures = 0;
    // The most common reason of the failures ("f overflows"); empty
    // without failures.
    std::string commonFailure;
    double meanEvaluations = 0;
    int points = 0;
};

std::vector<SelectorSummary> summarizeSelectors(const std::vector<SelectorPoint> &points,
                                                std::span<const StepSelector *const> selectors);
