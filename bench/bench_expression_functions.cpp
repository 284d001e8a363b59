#include <benchmark/benchmark.h>

#include <string>

#include "experiments/TestFunction.h"

// The exact derivatives f, f', ..., f^(6) of the expressions' functions at
// one x: the recurrences of the elementary functions, and lgamma and gamma,
// whose series need the Hurwitz zeta function (its argument moved past 128
// and an asymptotic series of 40 terms). A study asks for one such
// reference per x; along x that is 1,001 of them.

namespace {
struct Case
{
    const char *function;
    double x;
};

const Case kCases[] = {
    {"atan(x)", 0.5}, {"erf(x)", 0.7},    {"tanh(asinh(x))", 0.3},
    {"x^(1/3)", -8},  {"lgamma(x)", 1.5}, {"gamma(x)", -2.5},
    {"abs(x)^3", 0},  {"hypot(x, 1)", 2}, {"lgamma(x)", 0.001},
};

void exactDerivativesToOrderSix(benchmark::State &state)
{
    const Case &c = kCases[state.range(0)];
    const TestFunction f = *TestFunction::parse(c.function);
    state.SetLabel(std::string(c.function) + " at " + std::to_string(c.x));
    for (auto _ : state) {
        auto exact = f.exactDerivativesOrReason(c.x, 6);
        benchmark::DoNotOptimize(exact);
    }
}
BENCHMARK(exactDerivativesToOrderSix)
    ->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
