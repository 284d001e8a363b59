#include <benchmark/benchmark.h>

#include <QSize>

#include "OffscreenBenchmarkMain.h"
#include "compute/Sweep.h"
#include "display/ErrorAgainstHPlot.h"

// The sweep behind "Error against h": K = 400 mesh widths at one x, each a
// grid point of the run (four model calls) and the four model errors. The
// view recomputes it whenever its x changes, so it must stay far below a
// display frame.

namespace {
void BM_Sweep(benchmark::State &state)
{
    const double x = state.range(0) == 0 ? 1.0 : 1E5;
    const std::vector<double> widths = meshWidths(1E-16, 1, 400);
    for (auto _ : state) {
        HSweep sweep = sweepErrors(x, widths);
        benchmark::DoNotOptimize(sweep.best1.error);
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

// The picture of the view at its default size, at ratio 1 and 2.
void BM_Picture(benchmark::State &state)
{
    const HSweep sweep = sweepErrors(1, meshWidths(1E-16, 1, 400));
    const qreal ratio = qreal(state.range(0));
    for (auto _ : state) {
        const QImage image = errorAgainstHImage(sweep, 1E-3, QSize(820, 560), ratio, '.');
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Picture)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithApplication(argc, argv);
}
