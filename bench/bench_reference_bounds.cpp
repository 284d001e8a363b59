#include <benchmark/benchmark.h>

#include <string>

#include "experiments/Experiment.h"
#include "experiments/Mpfr.h"

// The worst single points of the exact reference: one reference() and one
// pointError() each, in binary128, with MPFR's cache of pi emptied before
// every iteration (a first evaluation pays for pi to as many bits as the
// largest trigonometric argument's exponent). Each should take well under
// 50 ms.

namespace {
std::string nested(const char *function, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += std::string(function) + "(";
    text += "x";
    text.append(static_cast<std::size_t>(depth), ')');
    return text;
}

std::string sumOfTerms(int terms)
{
    std::string text = "sin(x)";
    for (int k = 2; k <= terms; ++k)
        text += "+sin(" + std::to_string(k) + "*x)*exp(x/" + std::to_string(k) + ")";
    return text;
}

struct Case
{
    const char *label;
    std::string function;
    double x;
};

const Case &worstCase(std::int64_t index)
{
    static const Case kCases[] = {
        // A literal beyond every format: refused before any reference.
        {"sin of 1e99999999", "sin(1e99999999)", 1},
        // e^22700 is about 2^32749, just below the reduction's bound.
        {"sin of e^22700", "sin(exp(x))", 22700},
        // e^30000: beyond the bound, refused.
        {"sin of e^30000", "sin(exp(x))", 30000},
        // exp of a number with a 7.6E8-bit exponent (MPFR's range reaches
        // about 2^(2^30)), then its cosine, refused.
        {"cos(exp(exp(exp(3x))))", "cos(exp(exp(exp(3*x))))", 1},
        {"exp(exp(exp(exp(x))))", "exp(exp(exp(exp(x))))", 1},
        {"500 nested sin", nested("sin", 500), 1},
        {"500 nested exp", nested("exp", 500), -1},
        {"sum of 2000 terms", sumOfTerms(2000), 1},
    };
    return kCases[index];
}

// Times `measure` on the case's experiment in binary128, with an empty
// cache of pi before each iteration.
template <typename Measure>
void timeWorstCase(benchmark::State &state, const char *formula, Measure measure)
{
    const Case &c = worstCase(state.range(0));
    const Experiment e{*TestFunction::parse(c.function), formulaByName(formula, 1),
                       Precision::Binary128, false};
    for (auto _ : state) {
        state.PauseTiming();
        mpfr_free_cache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(measure(e, c.x));
    }
    state.SetLabel(c.label);
}

void BM_WorstReference(benchmark::State &state)
{
    timeWorstCase(state, "central",
                  [](const Experiment &e, double x) { return reference(e, x).failed; });
}
BENCHMARK(BM_WorstReference)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// One whole point: the reference and the difference in binary128.
void BM_WorstPoint(benchmark::State &state)
{
    timeWorstCase(state, "central",
                  [](const Experiment &e, double x) { return pointError(e, x, 1E-3).error; });
}
BENCHMARK(BM_WorstPoint)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The models' derivatives to order 7 (the most any formula needs).
void BM_WorstModels(benchmark::State &state)
{
    timeWorstCase(state, "seven-point",
                  [](const Experiment &e, double x) { return models(e, x).failed; });
}
BENCHMARK(BM_WorstModels)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
