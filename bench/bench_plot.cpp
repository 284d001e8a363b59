#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "OffscreenBenchmarkMain.h"
#include "app/MainWindow.h"
#include "compute/DifferenceRun.h"
#include "platform/DecimalSeparator.h"

// The plot step against the grid loop of the same run, at N = 10,000,000,
// over [1, 11] (from 0 the log scale would meet Diff2[0] = 0). The mesh
// width 2e-5 makes the error curves noisy: in Diff2 round-off (about 3e-7)
// swamps the truncation error, so within each of the ~320 columns its
// points jump across the whole pane; in Diff1 round-off is a few percent of
// the error. No difference is exactly 0, so the log scale can be measured.

namespace {
constexpr std::int32_t kGrid = 10000000;

// The run variables without a window.
struct Grid
{
    double X0 = 1, X1 = 11, H = 2e-5, Dx = 0;
    double X = 0, D1 = 0, D2 = 0;
    std::int32_t NGrid = kGrid;
    ResultArray Diff1, Diff2;
};

const Grid &gridData()
{
    static const Grid grid = [] {
        Grid g;
        setResultLength(g.Diff1, g.NGrid);
        setResultLength(g.Diff2, g.NGrid);
        g.Dx = gridStep(g.X0, g.X1, g.NGrid);
        differenceLoop(g, [](std::int32_t, const PointValues &) {});
        return g;
    }();
    return grid;
}

bool hasZero(const ResultArray &values)
{
    for (double d : values)
        if (d == 0)
            return true;
    return false;
}

// The run's grid loop: the differences of every point, results hidden.
void BM_GridLoop(benchmark::State &state)
{
    Grid grid;
    setResultLength(grid.Diff1, grid.NGrid);
    setResultLength(grid.Diff2, grid.NGrid);
    grid.Dx = gridStep(grid.X0, grid.X1, grid.NGrid);
    for (auto _ : state) {
        differenceLoop(grid, [](std::int32_t, const PointValues &) {});
        benchmark::DoNotOptimize(grid.Diff2[grid.NGrid]);
    }
    state.SetItemsProcessed(state.iterations() * (grid.NGrid + 1));
}
BENCHMARK(BM_GridLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plot step on the grid loop's arrays, after the run's reset, for each
// combination of "Log scale" and "Lines".
void BM_PlotStep(benchmark::State &state)
{
    const bool logScale = state.range(0) != 0, lines = state.range(1) != 0;
    const Grid &grid = gridData();
    if (logScale && (hasZero(grid.Diff1) || hasZero(grid.Diff2))) {
        state.SkipWithError("a difference of 0 has no logarithm");
        return;
    }
    setDecimalSeparator('.');
    TForm1 form;
    form.CheckBox2->setChecked(logScale);
    form.CheckBox3->setChecked(lines);
    form.Run.X0 = grid.X0;
    form.Run.X1 = grid.X1;
    form.Run.NGrid = grid.NGrid;
    form.Run.Dx = grid.Dx;
    for (auto _ : state) {
        state.PauseTiming();
        form.Clear1Click(nullptr);
        form.Run.Diff1 = grid.Diff1; // the log scale replaces the entries
        form.Run.Diff2 = grid.Diff2;
        state.ResumeTiming();
        form.PlotErrors();
    }
    state.SetItemsProcessed(state.iterations() * (grid.NGrid + 1));
}
BENCHMARK(BM_PlotStep)
    ->ArgNames({"log", "lines"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The red polyline of the linear plot, drawn by PolylineDrawer and, for
// comparison, by one LineTo per segment.
void BM_Polyline(benchmark::State &state)
{
    const bool merged = state.range(0) != 0;
    const Grid &grid = gridData();
    double min = grid.Diff1[0], max = grid.Diff1[0];
    for (double d : grid.Diff1) {
        min = d < min ? d : min;
        max = d > max ? d : max;
    }
    const long double scaleX = double(322.0L / (grid.X1 - grid.X0));
    const long double scaleY = double(186.0L / (static_cast<long double>(max) - min));
    std::vector<QPoint> points;
    points.reserve(grid.Diff1.size());
    for (std::int32_t i = 0; i <= grid.NGrid; ++i)
        points.emplace_back(
            int(llrintl(scaleX * double(i * static_cast<long double>(grid.Dx)))),
            187 - int(llrintl(scaleY * (grid.Diff1[i] - static_cast<long double>(min)))));
    TCanvas canvas(321, 185);
    canvas.setPenColor(clRed);
    for (auto _ : state) {
        canvas.MoveTo(0, points[0].y());
        if (merged) {
            PolylineDrawer line(canvas);
            for (const QPoint &p : points)
                line.lineTo(p.x(), p.y());
        } else {
            for (const QPoint &p : points)
                canvas.LineTo(p.x(), p.y());
        }
        benchmark::DoNotOptimize(canvas.bitmap().constBits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}
BENCHMARK(BM_Polyline)
    ->ArgName("merged")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithApplication(argc, argv);
}
