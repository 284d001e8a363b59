#include "compute/CurveSummary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {
// A key that orders binary128 values (not NaN) as their values: the bits of
// a value with the sign clear, the sign set on top so that they follow
// every negative value; all bits inverted for a negative value, whose bits
// grow with its magnitude. (-0 comes just before +0.)
unsigned __int128 orderKey(WideReal value)
{
    const auto bits = std::bit_cast<unsigned __int128>(value);
    const unsigned __int128 sign = static_cast<unsigned __int128>(1) << 127;
    return bits & sign ? ~bits : bits | sign;
}

// The errors of a window as ranks in a Fenwick tree: each usable point has
// its rank among all usable errors (ties by position), a window counts the
// ranks it holds, and the k-th smallest error of the window is found by
// descending the tree. Adding, removing and finding take O(log n), so that
// the medians of every window take O(n log n) however wide the windows are.
class RankedWindow
{
  public:
    explicit RankedWindow(const std::vector<CurvePoint> &curve) : m_rank(curve.size(), 0)
    {
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < curve.size(); ++k)
            if (!curve[k].failed)
                order.push_back(k);
        // binary128 comparisons are library calls: the errors are sorted by
        // keys in the same order (orderKey), compared as integers.
        std::vector<unsigned __int128> keys(curve.size());
        for (const std::size_t k : order)
            keys[k] = orderKey(curve[k].error);
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        m_sorted.reserve(order.size());
        for (std::size_t r = 0; r < order.size(); ++r) {
            m_rank[order[r]] = r + 1;
            m_sorted.push_back(curve[order[r]].error);
        }
        m_counts.assign(order.size() + 1, 0);
        m_top = 1;
        while (m_top * 2 <= order.size())
            m_top *= 2;
    }

    // Adds (+1) or removes (-1) point k's error; a failed point holds none.
    void change(std::size_t k, int by)
    {
        if (m_rank[k] == 0)
            return;
        m_size = std::size_t(std::ptrdiff_t(m_size) + by);
        for (std::size_t at = m_rank[k]; at < m_counts.size(); at += at & (~at + 1))
            m_counts[at] = std::size_t(std::ptrdiff_t(m_counts[at]) + by);
    }

    std::size_t size() const { return m_size; }

    // The k-th smallest error held (k from 1 to size()).
    WideReal smallest(std::size_t k) const
    {
        std::size_t at = 0;
        for (std::size_t step = m_top; step > 0; step /= 2)
            if (at + step < m_counts.size() && m_counts[at + step] < k) {
                at += step;
                k -= m_counts[at];
            }
        return m_sorted[at];
    }

  private:
    std::vector<std::size_t> m_rank; // 1-based; 0 for a failed point
    std::vector<WideReal> m_sorted;  // the usable errors, ascending
    std::vector<std::size_t> m_counts;
    std::size_t m_top = 1;
    std::size_t m_size = 0;
};

// The median of the window's errors; of an even count the mean of the two
// middle ones, halved before adding so that no sum overflows. The mean of
// two Doubles is rounded to Double as a Double sum rounds it, so that the
// curves of Doubles keep their medians' bits.
WideReal median(const RankedWindow &window)
{
    const std::size_t n = window.size();
    if (n % 2 == 1)
        return window.smallest(n / 2 + 1);
    const WideReal a = window.smallest(n / 2), b = window.smallest(n / 2 + 1);
    const double da = static_cast<double>(a), db = static_cast<double>(b);
    if (da == a && db == b)
        return da / 2 + db / 2;
    return a / 2 + b / 2;
}
} // namespace

std::vector<WideReal> windowMedians(const std::vector<CurvePoint> &curve, double halfDecades)
{
    const std::size_t n = curve.size();
    std::vector<double> logs(n);
    for (std::size_t k = 0; k < n; ++k)
        logs[k] = std::log10(curve[k].at);
    const double reach = halfDecades * (1 + 1E-9);

    std::vector<WideReal> levels(n, std::numeric_limits<double>::quiet_NaN());
    RankedWindow window(curve);
    std::size_t low = 0, high = 0; // the window is [low, high)
    for (std::size_t i = 0; i < n; ++i) {
        while (logs[i] - logs[low] > reach)
            window.change(low++, -1);
        for (; high < i + 1; ++high)
            window.change(high, +1);
        while (high < n && logs[high] - logs[i] <= reach)
            window.change(high++, +1);
        if (!curve[i].failed)
            levels[i] = median(window);
    }
    return levels;
}

RobustBest robustBestH(const std::vector<CurvePoint> &curve, double halfDecades)
{
    const std::vector<WideReal> levels = windowMedians(curve, halfDecades);
    RobustBest best;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i].failed)
            continue;
        const WideReal level = levels[i];
        const bool smallerH = best.index >= 0 && curve[i].at < best.h;
        if (best.index < 0 || level < best.median || (level == best.median && smallerH))
            best = {int(i), curve[i].at, curve[i].error, level};
    }
    if (best.index >= 0) {
        const double reach = halfDecades * (1 + 1E-9), at = std::log10(best.h);
        best.atRangeEnd =
            at - std::log10(curve.front().at) <= reach || std::log10(curve.back().at) - at <= reach;
    }
    return best;
}

BestH smallestError(const std::vector<CurvePoint> &curve)
{
    BestH best;
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const CurvePoint &point = curve[k];
        if (!point.failed && (best.index < 0 || point.error < best.error))
            best = {int(k), point.at, point.error};
    }
    return best;
}

std::optional<SlopeFit> fitSlope(const std::vector<CurvePoint> &curve, double hLow, double hHigh)
{
    // Centred sums, so that 25 points per decade over many decades lose no
    // digits to a large mean.
    std::vector<double> u, v;
    for (const CurvePoint &point : curve) {
        if (point.failed || !(point.error > 0) || !(point.at >= hLow && point.at <= hHigh))
            continue;
        u.push_back(std::log10(point.at));
        v.push_back(log10AsDouble(point.error));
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
