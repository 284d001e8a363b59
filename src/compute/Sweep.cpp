#include "compute/Sweep.h"

#include <array>
#include <cmath>

#include "compute/DifferenceRun.h"
#include "compute/Model.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"

namespace {
// The variables of a run of one grid point. With Dx = -0 the point's
// X = 0 * Dx + X0 is X0 itself for every X0: 0 * -0 is -0, and -0 + X0 is
// X0 even for X0 = -0 (with Dx = +0 it would turn -0 into +0).
struct OnePointRun
{
    double X0 = 0;
    double Dx = -0.0;
    double H = 0;
    double X = 0;
    double D1 = 0;
    double D2 = 0;
    std::array<double, 1> Diff1{};
    std::array<double, 1> Diff2{};
};

constexpr long double kEpsilon = 0x1p-53L;

// A model value rounded to Double; empty beyond the Double range.
std::optional<double> stored(long double value)
{
    try {
        return storeDouble(value);
    } catch (const EMathError &) {
        return std::nullopt;
    }
}

// The log10 of a positive mesh width, extended; a whole number where the
// width is the Double of that power of ten.
long double decadeExponent(double width)
{
    const long double exponent = std::log10(static_cast<long double>(width));
    const long double whole = std::round(exponent);
    if (static_cast<double>(std::pow(10.0L, whole)) == width)
        return whole;
    return exponent;
}

void keepSmaller(BestH &best, int index, double h, double error)
{
    if (best.index < 0 || error < best.error)
        best = {index, h, error};
}
} // namespace

std::vector<double> meshWidths(double from, double to, int count)
{
    std::vector<double> widths;
    if (count < 1)
        return widths;
    widths.reserve(static_cast<std::size_t>(count));
    const long double low = decadeExponent(from), span = decadeExponent(to) - low;
    const long double steps = count > 1 ? count - 1 : 1;
    for (int k = 0; k < count; ++k) {
        const long double exponent = low + span * k / steps;
        widths.push_back(storeDouble(std::pow(10.0L, exponent)));
    }
    widths.front() = from;
    if (count > 1)
        widths.back() = to;
    return widths;
}

SweepPoint sweepPoint(double x, double h)
{
    OnePointRun run;
    run.X0 = x;
    run.H = h;
    try {
        differencePoint(run, 0);
    } catch (const EMathError &) {
        return {h, 0, 0, true};
    }
    return {h, run.Diff1[0], run.Diff2[0], false};
}

ModelErrors modelErrors(double x, double h)
{
    const long double c = std::fabs(static_cast<long double>(CosMod2Pi(x)));
    const long double s = std::fabs(static_cast<long double>(SinMod2Pi(x)));
    const long double hh = static_cast<long double>(h) * h;
    return {stored(hh / 6 * c), stored(kEpsilon * s / h), stored(hh / 12 * s),
            stored(4 * kEpsilon * s / hh)};
}

HSweep sweepErrors(double x, const std::vector<double> &widths)
{
    HSweep sweep;
    sweep.x = x;
    sweep.points.reserve(widths.size());
    sweep.models.reserve(widths.size());
    for (std::size_t k = 0; k < widths.size(); ++k) {
        const SweepPoint point = sweepPoint(x, widths[k]);
        sweep.points.push_back(point);
        sweep.models.push_back(modelErrors(x, widths[k]));
        if (point.failed) {
            ++sweep.failures;
            continue;
        }
        keepSmaller(sweep.best1, static_cast<int>(k), point.h, point.err1);
        keepSmaller(sweep.best2, static_cast<int>(k), point.h, point.err2);
    }
    return sweep;
}
