#include <benchmark/benchmark.h>

#include <vector>

#include "platform/NumberText.h"

namespace {

// Values of the kinds the listing and the labels show: grid points, sines and
// cosines, tiny differences, large and small magnitudes.
std::vector<double> spread()
{
    std::vector<double> values;
    double x = 0.0;
    for (int i = 0; i < 64; ++i) {
        values.push_back(x);
        values.push_back(-0.8414709848078965 * (i + 1) / 64);
        values.push_back(1.6667E-7 * (i + 1));
        values.push_back(1E-12 * (i + 3));
        values.push_back(123456.789 * (i + 1));
        x += 0.1;
    }
    values.push_back(1E300);
    values.push_back(4.9406564584124654E-324);
    return values;
}

// Runs `write` on the values in turn, from `arity` consecutive values on.
template <typename Write> void overSpread(benchmark::State &state, std::size_t arity, Write write)
{
    const std::vector<double> values = spread();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(&values[i]));
        i = i + arity >= values.size() ? 0 : i + 1;
    }
}

void BM_FloatToStr(benchmark::State &state)
{
    overSpread(state, 1, [](const double *v) { return FloatToStr(v[0], '.'); });
}
BENCHMARK(BM_FloatToStr);

void BM_FormatFixed(benchmark::State &state)
{
    overSpread(state, 1, [](const double *v) { return Format("%2.7f", {v[0]}, '.'); });
}
BENCHMARK(BM_FormatFixed);

void BM_FormatScientific(benchmark::State &state)
{
    overSpread(state, 1, [](const double *v) { return Format("%10.1e", {v[0]}, '.'); });
}
BENCHMARK(BM_FormatScientific);

// One line of the listing: three values in one call.
void BM_FormatListingLine(benchmark::State &state)
{
    overSpread(state, 3, [](const double *v) {
        return Format("f' : %2.7f  %2.7f  %1.10f", {v[0], v[1], v[2]}, '.');
    });
}
BENCHMARK(BM_FormatListingLine);

void BM_StrToFloat(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToFloat("  0.001234567890123E-5 ", '.'));
}
BENCHMARK(BM_StrToFloat);

} // namespace

BENCHMARK_MAIN();
