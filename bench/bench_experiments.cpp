#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "compute/Sweep.h"
#include "experiments/Experiment.h"

// The experiment engine: sweeps over 400 mesh widths (the reference at x
// computed once per sweep, as a sweep does), the exact derivatives, and a
// typed expression against the built-in function it spells.

namespace {
const std::vector<double> &widths()
{
    static const std::vector<double> w = meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
    return w;
}

Experiment experiment(const char *function, const char *formula, int derivative,
                      Precision precision)
{
    return {*TestFunction::parse(function), formulaByName(formula, derivative), precision, false};
}

double sweep(const Experiment &e, double x)
{
    const Reference ref = reference(e, x);
    double sum = 0;
    for (double h : widths())
        sum += pointError(e, ref, h).error;
    return sum;
}

// One 400-h sweep of one formula in binary64.
void BM_SweepCentralBinary64(benchmark::State &state)
{
    const Experiment e = experiment("sin", "central", 1, Precision::Binary64);
    for (auto _ : state)
        benchmark::DoNotOptimize(sweep(e, 1.0));
    state.SetItemsProcessed(state.iterations() * std::int64_t(widths().size()));
}
BENCHMARK(BM_SweepCentralBinary64)->Unit(benchmark::kMicrosecond);

// One 400-h sweep of the complex step of sin at 1, in binary64 and in
// binary128: each h evaluates sin once in complex arithmetic.
void BM_SweepComplexStep(benchmark::State &state)
{
    const Precision precision = state.range(0) == 0 ? Precision::Binary64 : Precision::Binary128;
    const Experiment e = experiment("sin", "complex-step", 1, precision);
    for (auto _ : state)
        benchmark::DoNotOptimize(sweep(e, 1.0));
    state.SetItemsProcessed(state.iterations() * std::int64_t(widths().size()));
    state.SetLabel(std::string(precisionInfo(precision).name));
}
BENCHMARK(BM_SweepComplexStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// All seven f' formulas in all six precisions: 42 curves of 400 mesh widths.
void BM_AllFirstDerivativeCurves(benchmark::State &state)
{
    const TestFunction f = *TestFunction::parse(state.range(0) == 0 ? "sin" : "exp");
    std::vector<Experiment> curves;
    for (const Formula &formula : formulas())
        if (formula.derivative == 1)
            for (const PrecisionInfo &precision : precisions())
                curves.push_back({f, &formula, precision.id, false});
    for (auto _ : state)
        for (const Experiment &e : curves)
            benchmark::DoNotOptimize(sweep(e, 1.0));
    state.SetItemsProcessed(state.iterations() * std::int64_t(curves.size() * widths().size()));
}
BENCHMARK(BM_AllFirstDerivativeCurves)
    ->ArgName("exp")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// One curve of each precision alone (central), to see where the time goes.
void BM_SweepCentralByPrecision(benchmark::State &state)
{
    const Experiment e = experiment("sin", "central", 1, static_cast<Precision>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(sweep(e, 1.0));
}
BENCHMARK(BM_SweepCentralByPrecision)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The exact derivatives f, f', ..., f^(7) at 1,000 x (enough for every
// model: p + d is at most 7).
void BM_ExactDerivatives1000(benchmark::State &state)
{
    const TestFunction f = *TestFunction::parse(state.range(0) == 0 ? "sin" : "exp(x)*x^2/(1+x^2)");
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(f.exactDerivativesWide(0.001 * i + 0.5, 7));
}
BENCHMARK(BM_ExactDerivatives1000)
    ->ArgName("expression")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A typed expression against the built-in row it spells, both in binary64
// over one 400-h sweep of the central difference (no reference: only the
// function values and the quotient).
void BM_FunctionBinary64(benchmark::State &state)
{
    static const char *const kFunctions[] = {"exp",    "exp(x)", "sin",
                                             "sin(x)", "runge",  "1/(1+25*x^2)"};
    const Experiment e = experiment(kFunctions[state.range(0)], "central", 1, Precision::Binary64);
    const Reference ref = reference(e, 1.0);
    for (auto _ : state)
        for (double h : widths())
            benchmark::DoNotOptimize(pointError(e, ref, h).D);
    state.SetLabel(kFunctions[state.range(0)]);
}
BENCHMARK(BM_FunctionBinary64)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
