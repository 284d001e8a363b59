#include "compute/CurveSummary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {
double median(std::vector<double> &values)
{
    const std::size_t n = values.size();
    const auto middle = values.begin() + std::ptrdiff_t(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return *middle;
    const double upper = *middle;
    const double lower = *std::max_element(values.begin(), middle);
    return lower / 2 + upper / 2;
}
} // namespace

std::vector<double> windowMedians(const std::vector<ErrorPoint> &curve, double halfDecades)
{
    const std::size_t n = curve.size();
    std::vector<double> logs(n);
    for (std::size_t k = 0; k < n; ++k)
        logs[k] = std::log10(curve[k].h);
    const double reach = halfDecades * (1 + 1E-9);

    std::vector<double> levels(n, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> window;
    std::size_t low = 0, high = 0; // the window is [low, high)
    for (std::size_t i = 0; i < n; ++i) {
        while (logs[i] - logs[low] > reach)
            ++low;
        high = std::max(high, i + 1);
        while (high < n && logs[high] - logs[i] <= reach)
            ++high;
        if (curve[i].failed)
            continue;
        window.clear();
        for (std::size_t j = low; j < high; ++j)
            if (!curve[j].failed)
                window.push_back(curve[j].error);
        levels[i] = median(window);
    }
    return levels;
}

RobustBest robustBestH(const std::vector<ErrorPoint> &curve, double halfDecades)
{
    const std::vector<double> levels = windowMedians(curve, halfDecades);
    RobustBest best;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i].failed)
            continue;
        const double level = levels[i];
        const bool smallerH = best.index >= 0 && curve[i].h < best.h;
        if (best.index < 0 || level < best.median || (level == best.median && smallerH))
            best = {int(i), curve[i].h, curve[i].error, level};
    }
    return best;
}

BestH smallestError(const std::vector<ErrorPoint> &curve)
{
    BestH best;
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const ErrorPoint &point = curve[k];
        if (!point.failed && (best.index < 0 || point.error < best.error))
            best = {int(k), point.h, point.error};
    }
    return best;
}

std::optional<SlopeFit> fitSlope(const std::vector<ErrorPoint> &curve, double hLow, double hHigh)
{
    // Centred sums, so that 25 points per decade over many decades lose no
    // digits to a large mean.
    std::vector<double> u, v;
    for (const ErrorPoint &point : curve) {
        if (point.failed || !(point.error > 0) || !(point.h >= hLow && point.h <= hHigh))
            continue;
        u.push_back(std::log10(point.h));
        v.push_back(std::log10(point.error));
    }
    if (u.size() < 3)
        return std::nullopt;
    double meanU = 0, meanV = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        meanU += u[k];
        meanV += v[k];
    }
    meanU /= double(u.size());
    meanV /= double(u.size());
    double suu = 0, suv = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        suu += (u[k] - meanU) * (u[k] - meanU);
        suv += (u[k] - meanU) * (v[k] - meanV);
    }
    if (!(suu > 0))
        return std::nullopt;
    return SlopeFit{suv / suu, int(u.size())};
}
