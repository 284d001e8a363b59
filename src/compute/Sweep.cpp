#include "compute/Sweep.h"

#include <cmath>

#include "platform/FloatChecks.h"

namespace {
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
