#include <benchmark/benchmark.h>

#include <QSize>

#include "OffscreenBenchmarkMain.h"
#include "compute/Sweep.h"
#include "display/MeshText.h"
#include "experiments/Study.h"

// The main window's sweep over h (the batch command's plain --sweep-h): K =
// 400 mesh widths at one x, the central and three-point differences of sin
// in x87 through the experiment engine, and their models at every width.

namespace {
void BM_Sweep(benchmark::State &state)
{
    const double x = state.range(0) == 0 ? 1.0 : 1E5;
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    for (auto _ : state) {
        ModelledSweep sweep = mainWindowSweep(x, widths);
        benchmark::DoNotOptimize(sweep.curves[0].best.error);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(widths.size()));
}
BENCHMARK(BM_Sweep)->ArgName("x1e5")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The mesh widths themselves (400 extended powers of ten).
void BM_MeshWidths(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(meshWidths(1E-16, 1, 400).data());
}
BENCHMARK(BM_MeshWidths)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithApplication(argc, argv);
}
