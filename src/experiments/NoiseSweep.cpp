#include "experiments/NoiseSweep.h"

#include <charconv>
#include <cmath>
#include <string>

#include "experiments/EnumCount.h"
#include "experiments/Study.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

namespace {
// Each kind's name and term; the switch names every kind, so a new one is
// a compile error here until it has its row.
struct NoiseKindRow
{
    std::string_view name, term;
};

NoiseKindRow noiseKindRow(NoiseKind kind)
{
    switch (kind) {
    case NoiseKind::Normal:
        return {"normal", "noise"};
    case NoiseKind::Uniform:
        return {"uniform", "unoise"};
    }
    unnamedEnumValue("noise kind");
}

constexpr bool isNoiseKind(NoiseKind kind)
{
    switch (kind) {
    case NoiseKind::Normal:
    case NoiseKind::Uniform:
        return true;
    }
    return false;
}

constexpr std::size_t kNoiseKinds = enumCount(isNoiseKind);

// The expression of a built-in row, or the typed expression.
std::string expressionOf(const TestFunction &function)
{
    for (const FunctionRow &row : functions())
        if (row.name == function.name())
            return std::string(row.expression);
    return function.name();
}

// The shortest decimal that reads back to the same Double: "1e-08".
std::string shortest(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The levels' sweep of one experiment: its best h at each.
void fitCurve(NoiseSweepCurve &curve, const Experiment &experiment, double x,
              const std::vector<char> &atEnd)
{
    const Formula &formula = *experiment.formula;
    if (formula.kind == FormulaKind::Stencil)
        curve.expected = 1.0 / (formula.order + formula.derivative);
    const auto value = experiment.function.exactDerivatives(x, 0);
    const double f = value ? double(std::fabs(value->front())) : 0;
    const double floor = kNoiseDominates * precisionInfo(experiment.precision).eps * f;
    std::vector<CurvePoint> clear;
    for (std::size_t k = 0; k < curve.best.size(); ++k)
        if (!atEnd[k])
            clear.push_back(curve.best[k]);
    curve.fitFrom = INFINITY;
    for (const CurvePoint &point : curve.best)
        if (point.at >= floor) {
            curve.fitFrom = point.at;
            break;
        }
    if (std::isfinite(curve.fitFrom))
        curve.slope = fitSlope(clear, curve.fitFrom, INFINITY);
}
} // namespace

std::string_view noiseKindName(NoiseKind kind)
{
    return noiseKindRow(kind).name;
}

std::string_view noiseKindTerm(NoiseKind kind)
{
    return noiseKindRow(kind).term;
}

std::optional<NoiseKind> noiseKindByName(std::string_view name)
{
    for (std::size_t k = 0; k < kNoiseKinds; ++k)
        if (noiseKindName(NoiseKind(k)) == name)
            return NoiseKind(k);
    return std::nullopt;
}

std::string noiseKindNames()
{
    std::string names;
    for (std::size_t k = 0; k < kNoiseKinds; ++k)
        names += std::string(k ? ", " : "") + std::string(noiseKindName(NoiseKind(k)));
    return names;
}

Expected<TestFunction, ParseError> withNoise(const TestFunction &smooth, NoiseKind kind, double s)
{
    // Appended, not added up: GCC 12 at -O3 warns wrongly on a short
    // literal added before a string.
    std::string text(1, '(');
    text.append(expressionOf(smooth)).append(") + ").append(noiseKindTerm(kind));
    text.append(1, '(').append(shortest(s)).append(1, ')');
    const auto noisy = TestFunction::parse(text);
    if (!noisy)
        return noisy.error();
    return noisy->withSeed(smooth.seed());
}

std::vector<NoiseSweepCurve> noiseSweep(const std::vector<Experiment> &experiments, double x,
                                        const std::vector<double> &widths,
                                        const std::vector<double> &levels, NoiseKind kind,
                                        unsigned threads, const std::atomic<bool> *cancel)
{
    std::vector<NoiseSweepCurve> curves(experiments.size());
    // atEnd[e][k]: the best h of curve e at level k lies at the h range's end
    // (chars, not bits: the levels' threads write them side by side).
    std::vector<std::vector<char>> atEnd(experiments.size(), std::vector<char>(levels.size()));
    for (NoiseSweepCurve &curve : curves)
        curve.best.resize(levels.size());
    parallelFor(levels.size(), threads, [&](std::size_t k) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        std::vector<Experiment> noisy = experiments;
        for (Experiment &experiment : noisy) {
            const auto function = withNoise(experiment.function, kind, levels[k]);
            if (!function)
                throw Exception(std::string("f + ")
                                    .append(noiseKindTerm(kind))
                                    .append("(s): ")
                                    .append(function.error().message));
            experiment.function = *function;
        }
        const std::vector<StudyCurve> swept = sweepOverH(noisy, x, widths, cancel);
        for (std::size_t e = 0; e < swept.size(); ++e) {
            const RobustBest best = robustBestH(swept[e].points, kNoiseBestHalfDecades);
            curves[e].best[k] = best.index < 0 ? CurvePoint{levels[k], 0, true}
                                               : CurvePoint{levels[k], best.h, false};
            atEnd[e][k] = best.index < 0 || best.atRangeEnd;
        }
    });
    for (std::size_t e = 0; e < curves.size(); ++e)
        fitCurve(curves[e], experiments[e], x, atEnd[e]);
    return curves;
}
