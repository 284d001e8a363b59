// The best h against the noise level: K = 13 levels x 400 h of forward f'
// of sin at x = 1, in binary64 and in x87 (the window's default), on one
// thread; what Best h Against Noise computes for each curve.

#include <benchmark/benchmark.h>

#include "compute/Sweep.h"
#include "experiments/NoiseSweep.h"

namespace {
void bestHAgainstNoise(benchmark::State &state, Precision precision, NoiseKind kind)
{
    const std::vector<Experiment> experiments{
        {*TestFunction::parse("sin"), formulaByName("forward", 1), precision, false}};
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    const std::vector<double> levels = meshWidths(1E-16, 1E-4, 13);
    for (auto _ : state) {
        const auto curves = noiseSweep(experiments, 1, widths, levels, kind, 1);
        benchmark::DoNotOptimize(curves.front().slope);
    }
}
} // namespace

BENCHMARK_CAPTURE(bestHAgainstNoise, binary64_uniform, Precision::Binary64, NoiseKind::Uniform)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bestHAgainstNoise, binary64_normal, Precision::Binary64, NoiseKind::Normal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bestHAgainstNoise, x87_uniform, Precision::X87, NoiseKind::Uniform)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
