// The best error against points: the whole sweep of sin' at x = 1, the
// central stencils of 3 to 15 points (7 stencils) in all 6 precisions over
// 400 h, on one thread; what Best Error Against Points computes.

#include <benchmark/benchmark.h>

#include "compute/Sweep.h"
#include "experiments/OrderSweep.h"

namespace {
void bestErrorAgainstPoints(benchmark::State &state, int derivative)
{
    const TestFunction sine = *TestFunction::parse("sin");
    std::vector<Precision> all;
    for (const PrecisionInfo &info : precisions())
        all.push_back(info.id);
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    for (auto _ : state) {
        const auto curves = orderSweep(sine, 1, derivative, all, widths, false, 1);
        benchmark::DoNotOptimize(curves->front().best);
    }
}
} // namespace

BENCHMARK_CAPTURE(bestErrorAgainstPoints, f1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bestErrorAgainstPoints, f2, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
