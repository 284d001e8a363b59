#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "experiments/Experiment.h"

// The noise of a function's computed values, measured as Moré and Wild's
// ECnoise measures it ("Estimating computational noise", SIAM J. Sci.
// Comput. 33, 2011): the difference table of values at equally spaced
// points, where the noise, not the smooth function, makes the k-th
// differences. For noise of standard deviation s, the k-th difference of
// independent values has the variance s^2 (2k)!/(k!)^2, so
//     level_k = sqrt(gamma_k * mean of the squared k-th differences),
//     gamma_k = (k!)^2 / (2k)!,
// estimates s for every k whose differences the noise rules. The estimate
// is the first level_k that agrees within a factor 4 with the two after it
// and whose differences change sign (noise, not a smooth trend).

// What a difference table says.
enum class NoiseVerdict {
    Detected,
    // At least half of the first differences are 0: the points are too close
    // for the values to differ (or the function is constant there).
    SpacingTooSmall,
    // The values differ in their first digit, or no three levels agree with
    // sign changes: the smooth function, not noise, makes the differences.
    SpacingTooLarge,
    // A value could not be computed (domain, range).
    FunctionFailed
};

// Why an estimate failed, for a table's "fail" and its message: "the
// points are too close: no noise in the differences", ...; "" for Detected.
std::string_view noiseVerdictText(NoiseVerdict verdict);

struct NoiseTable
{
    NoiseVerdict verdict = NoiseVerdict::SpacingTooLarge;
    // The estimate where Detected, else 0: a Double where the Double range
    // holds it, extended beyond (the noise of values near e^1000).
    long double noise = 0;
};

// ECnoise on values at equally spaced points (at least 4; 7 or 8 are
// recommended), computed in binary128, where every format's values and
// their differences of low order are exact or nearly so.
NoiseTable differenceTableNoise(std::span<const __float128> values);

// The number of evaluations of one difference table.
constexpr int kNoiseTablePoints = 7;

struct NoiseEstimate
{
    NoiseVerdict verdict = NoiseVerdict::SpacingTooLarge;
    std::optional<long double> noise; // where Detected (NoiseTable::noise)
    double spacing = 0;               // the last table's delta
    int evaluations = 0;              // every value computed, over all tables
};

// The noise of values f(x + k*delta), k = -3..3, that `value(delta, k)`
// computes (empty where it cannot): delta starts at 1E-2 * max(1, |x|)
// and moves by a factor 100 away from what the table says (too small:
// larger; too large: smaller), where it turns back by a factor 10, and
// stops where it would turn back again; at most kNoiseTries tables.
constexpr int kNoiseTries = 6;
template <typename Value> NoiseEstimate estimateNoiseOf(Value value, double x)
{
    NoiseEstimate estimate;
    double delta = 1E-2 * std::max(1.0, std::fabs(x));
    NoiseVerdict last = NoiseVerdict::Detected;
    double factor = 100;
    for (int attempt = 0; attempt < kNoiseTries; ++attempt) {
        estimate.spacing = delta;
        __float128 values[kNoiseTablePoints];
        for (int i = 0; i < kNoiseTablePoints; ++i) {
            const std::optional<__float128> v = value(delta, i - kNoiseTablePoints / 2);
            ++estimate.evaluations;
            if (!v) {
                estimate.verdict = NoiseVerdict::FunctionFailed;
                return estimate;
            }
            values[i] = *v;
        }
        const NoiseTable table = differenceTableNoise(values);
        estimate.verdict = table.verdict;
        if (table.verdict == NoiseVerdict::Detected) {
            estimate.noise = table.noise;
            return estimate;
        }
        // Turning back: once halfway (a factor 10), then no more.
        if (last != NoiseVerdict::Detected && last != table.verdict) {
            if (factor == 10)
                return estimate;
            factor = 10;
        }
        last = table.verdict;
        delta = table.verdict == NoiseVerdict::SpacingTooSmall ? delta * factor : delta / factor;
    }
    return estimate;
}

// The noise of the experiment's function at x in its precision, its points
// formed and stored as the difference formulas form theirs (x and delta
// stored in the precision first). The main window's instance is measured
// in its own arithmetic.
NoiseEstimate estimateNoise(const Experiment &experiment, double x);
