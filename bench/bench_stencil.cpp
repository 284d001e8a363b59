#include <benchmark/benchmark.h>

#include <vector>

#include "compute/Sweep.h"
#include "experiments/Experiment.h"
#include "experiments/Stencil.h"

// Typed stencils: the exact weights of 15 points (Fornberg's algorithm in
// 128-bit fractions, with the order and constant from the moments), the
// formula compiled from them, and a 400-h sweep of it in binary128.

namespace {
std::vector<Rational> offsets(const char *text)
{
    return *parseStencilOffsets(text);
}

// The weights, order and constant of 15 points for f^(d), d the argument:
// central whole steps and one-sided.
void BM_Weights15Central(benchmark::State &state)
{
    const std::vector<Rational> k = offsets("-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7");
    const int d = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(stencilWeights(k, d).hasValue());
}
BENCHMARK(BM_Weights15Central)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

void BM_Weights15OneSided(benchmark::State &state)
{
    const std::vector<Rational> k = offsets("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    const int d = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(stencilWeights(k, d).hasValue());
}
BENCHMARK(BM_Weights15OneSided)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

// The weights, the canonical quotient, and its check as a row of the
// table (the formula itself is kept once and found again).
void BM_QuotientAndCheck15(benchmark::State &state)
{
    const std::vector<Rational> k = offsets("-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7");
    for (auto _ : state) {
        const auto s = stencilWeights(k, 1);
        const auto q = stencilQuotient(*s);
        const FormulaRow row{"typed",  "typed", 1,
                             s->order, q->text, s->truncationConstant.toDouble()};
        benchmark::DoNotOptimize(formulaRowFault(row).size());
    }
}
BENCHMARK(BM_QuotientAndCheck15)->Unit(benchmark::kMicrosecond);

// One 400-h sweep of the 15-point central f' in binary128, the reference
// at x computed once per sweep, as a sweep does.
void BM_Sweep15PointBinary128(benchmark::State &state)
{
    const Experiment e{*TestFunction::parse("sin"),
                       *stencilFormula(offsets("-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7"), 1),
                       Precision::Binary128, false};
    const std::vector<double> widths = meshWidths(kSweepFrom, kSweepTo, kSweepPoints);
    for (auto _ : state) {
        const Reference ref = reference(e, 1.0);
        double sum = 0;
        for (double h : widths)
            sum += pointError(e, ref, h).error;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = double(widths.size());
}
BENCHMARK(BM_Sweep15PointBinary128)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
