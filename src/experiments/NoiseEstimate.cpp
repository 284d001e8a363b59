/*
 * Estimates the noise in a function's computed values from difference tables. estimateNoise hands
 * estimateNoiseOf a callback that evaluates the experiment at one stencil point; estimateNoiseOf
 * passes each set of values to differenceTableNoise and picks the next spacing from the verdict. A
 * table works on its own copy of the values, so tables share no state.
 */
#include "experiments/NoiseEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "experiments/Quad.h"

std::string_view noiseVerdictText(NoiseVerdict verdict)
{
    switch (verdict) {
    case NoiseVerdict::Detected:
        return "";
    case NoiseVerdict::SpacingTooSmall:
        return "the points are too close: no noise in the differences";
    case NoiseVerdict::SpacingTooLarge:
        return "the points are too far apart: the differences follow f, not noise";
    case NoiseVerdict::FunctionFailed:
        return "f cannot be computed at every point of the table";
    }
    return "";
}

NoiseTable differenceTableNoise(std::span<const __float128> values)
{
    const std::size_t n = values.size();
    std::vector<__float128> d(values.begin(), values.end());
    const auto [low, high] = std::minmax_element(d.begin(), d.end());
    // Values from 1.0 to 1.2 spread by 0.2, more than 0.12, and end here; values that are all zero
    // pass, and the zero count at k = 1 stops them.
    const __float128 largest = std::max(fabsq(*low), fabsq(*high));
    // Values that differ in their first digit: the function's own change.
    if (*high - *low > largest / 10)
        return {NoiseVerdict::SpacingTooLarge, 0};
    std::vector<long double> level(n - 1, 0);
    std::vector<bool> signChange(n - 1, false);
    long double gamma = 1;
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t count = n - k;
        // Overwrites in place: going upward, d[i + 1] still holds the previous order when d[i]
        // needs it.
        for (std::size_t i = 0; i < count; ++i)
            d[i] = d[i + 1] - d[i];
        if (k == 1 && 2 * std::size_t(std::count(d.begin(), d.begin() + std::ptrdiff_t(count),
                                                 __float128(0))) >=
                          n)
            return {NoiseVerdict::SpacingTooSmall, 0};
        // Builds (k!)^2 / (2k)! step by step without factorials: 1/2 at k = 1, then 1/2 * 1/3 =
        // 1/6 at k = 2.
        gamma *= 0.5L * static_cast<long double>(k) / static_cast<long double>(2 * k - 1);
        __float128 squares = 0;
        for (std::size_t i = 0; i < count; ++i)
            squares += d[i] * d[i];
        const long double wide =
            std::sqrt(gamma * static_cast<long double>(squares / __float128(count)));
        const double narrow = static_cast<double>(wide);
        level[k - 1] = std::isfinite(narrow) ? narrow : wide;
        const auto [least, most] =
            std::minmax_element(d.begin(), d.begin() + std::ptrdiff_t(count));
        signChange[k - 1] = *least < 0 && *most > 0;
    }
    // Three levels in a row that agree within a factor 4, with differences
    // of both signs at the first: the noise's level.
    for (std::size_t k = 0; k + 2 < n - 1; ++k) {
        // Index k holds the differences of order k + 1; seven values give six levels, so k runs
        // from 0 to 3.
        const auto [least, most] = std::minmax({level[k], level[k + 1], level[k + 2]});
        if (most <= 4 * least && signChange[k])
            return {NoiseVerdict::Detected, level[k]};
    }
    return {NoiseVerdict::SpacingTooLarge, 0};
}

NoiseEstimate estimateNoise(const Experiment &experiment, double x)
{
    const double xs = storedIn(experiment.precision, x);
    NoiseEstimate estimate = estimateNoiseOf(
        [&](double delta, int k) -> std::optional<__float128> {
            const double h = storedIn(experiment.precision, delta);
            // A delta that becomes 0 or infinite in the precision gives no value, which ends the
            // search as FunctionFailed.
            if (!(h > 0) || !std::isfinite(h))
                return std::nullopt;
            return stencilValue(experiment, xs, h, double(k));
        },
        xs);
    estimate.spacing = storedIn(experiment.precision, estimate.spacing);
    return estimate;
}
