#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "OffscreenBenchmarkMain.h"
#include "app/MainWindow.h"
#include "compute/DifferenceRun.h"
#include "compute/MainWindowSine.h"
#include "platform/DecimalSeparator.h"

namespace {
// The run variables without a window.
struct Grid
{
    double X0 = 0, X1 = 10, H = 0.001, Dx = 0;
    double X = 0, D1 = 0, D2 = 0;
    std::int32_t NGrid = 0;
    ResultArray Diff1, Diff2;
};

// A run with results hidden: arrays sized, the step, the grid loop, the
// arrays released, exactly as Start does it.
void BM_RunHidden(benchmark::State &state)
{
    Grid grid;
    grid.NGrid = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        setResultLength(grid.Diff1, grid.NGrid);
        setResultLength(grid.Diff2, grid.NGrid);
        grid.Dx = gridStep(grid.X0, grid.X1, grid.NGrid);
        differenceLoop(grid, [](std::int32_t, const PointValues &) {});
        benchmark::DoNotOptimize(grid.Diff2[grid.NGrid]);
        releaseResults(grid.Diff1);
        releaseResults(grid.Diff2);
    }
    state.SetItemsProcessed(state.iterations() * (grid.NGrid + 1));
}
BENCHMARK(BM_RunHidden)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor: only the four model values a grid point needs, F(X + H),
// F(X - H), F(X) and G1(X), with the points and arguments formed as the run
// forms them.
void BM_ModelFloor(benchmark::State &state)
{
    const auto nGrid = static_cast<std::int32_t>(state.range(0));
    const double x0 = 0, h = 0.001;
    const double dx = gridStep(x0, 10, nGrid);
    for (auto _ : state) {
        for (std::int32_t i = 0; i <= nGrid; ++i) {
            const double x = static_cast<double>(static_cast<long double>(i) * dx + x0);
            benchmark::DoNotOptimize(F(static_cast<double>(x + static_cast<long double>(h))));
            benchmark::DoNotOptimize(F(static_cast<double>(x - static_cast<long double>(h))));
            benchmark::DoNotOptimize(F(x));
            benchmark::DoNotOptimize(G1(x));
        }
    }
    state.SetItemsProcessed(state.iterations() * (nGrid + 1));
}
BENCHMARK(BM_ModelFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole Start handler with "Hide results" unchecked (three listing lines
// per point, the value fields following the points, the plot step), and
// checked for comparison. The window is shown on the offscreen platform, as
// the user would see it.
void BM_Start(benchmark::State &state)
{
    benchmarkStartHandler(state, state.range(0), state.range(1) != 0);
}
BENCHMARK(BM_Start)
    ->ArgNames({"N", "hide"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithApplication(argc, argv);
}
