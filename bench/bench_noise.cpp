// The noise estimate along x: 1,000 points of noisy-sin in binary64 (the
// target: 50 ms), and sin in binary128, where the tables must shrink their
// spacing several times to find the rounding's noise.

#include <benchmark/benchmark.h>

#include "experiments/NoiseEstimate.h"

namespace {
void estimateAlongX(benchmark::State &state, const char *function, Precision precision)
{
    const Experiment experiment{*TestFunction::parse(function), formulaByName("central", 1),
                                precision, false};
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < 1000; ++i)
            found += estimateNoise(experiment, 0.1 + 6.1 * i / 999).noise.has_value();
        benchmark::DoNotOptimize(found);
    }
}
} // namespace

BENCHMARK_CAPTURE(estimateAlongX, noisy_sin_binary64, "noisy-sin", Precision::Binary64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(estimateAlongX, sin_binary128, "sin", Precision::Binary128)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
