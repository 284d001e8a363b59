// The robust best h of one curve (--summary's "best h" column) over many
// mesh widths: the medians of every +-0.1 decade window, each window
// holding about n / 160 points of a curve over 16 decades. A V-shaped
// valley with a noisy floor and one failed point in seven, as a study over
// h gives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "compute/CurveSummary.h"
#include "compute/Sweep.h"

namespace {
std::vector<CurvePoint> noisyValley(int points)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> noise(0.5, 2);
    std::vector<CurvePoint> curve;
    for (const double h : meshWidths(1E-16, 1, points)) {
        const double truncation = h * h / 6, roundOff = 1E-16 / h;
        curve.push_back({h, (truncation + roundOff) * noise(random), curve.size() % 7 == 3});
    }
    return curve;
}

void RobustBestH(benchmark::State &state)
{
    const std::vector<CurvePoint> curve = noisyValley(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(robustBestH(curve).median);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(RobustBestH)->Arg(400)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
