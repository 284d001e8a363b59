// The batch command against Start for the same N: the batch run in-process
// with its listing going to /dev/null (as to a file or a pipe), and the
// window's Start with the listing shown (N = 100,000) or hidden
// (N = 1,000,000).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "OffscreenBenchmarkMain.h"
#include "app/MainWindow.h"
#include "batch/BatchRun.h"
#include "platform/DecimalSeparator.h"

namespace {
void BM_Batch(benchmark::State &state)
{
    const bool hide = state.range(1) != 0;
    setDecimalSeparator('.');
    BatchOptions options;
    options.grid = std::to_string(state.range(0));
    options.listing = !hide;
    options.labels = true;
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        if (runBatch(options, out, STDERR_FILENO) != kExitDone)
            state.SkipWithError("the batch run failed");
    }
    ::close(out);
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}

// As in bench_difference_run: the whole Start handler on a shown window.
void BM_Start(benchmark::State &state)
{
    benchmarkStartHandler(state, state.range(0), state.range(1) != 0);
}

void shownAndHidden(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"N", "hide"})
        ->Args({100000, 0})
        ->Args({1000000, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}
BENCHMARK(BM_Batch)->Apply(shownAndHidden);
BENCHMARK(BM_Start)->Apply(shownAndHidden);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithApplication(argc, argv);
}
