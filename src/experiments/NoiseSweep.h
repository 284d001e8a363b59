#pragma once

#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

#include "compute/CurveSummary.h"
#include "experiments/Expected.h"
#include "experiments/Experiment.h"
#include "experiments/Tape.h"

// The best h against the noise level: for a smooth function f, the sweep
// over h of f + noise(s) at several s, each curve's best h at each s
// (kNoiseBestHalfDecades), and the slope of log10 best h against log10 s
// where the noise, not the rounding of f, sets the error floor. The
// round-off term (sum |w_i|) s / h^d balances the truncation term C h^p at
// h ~ s^(1/(p+d)): the forward difference of f' has slope 1/2, the central
// one 1/3; below the noise of the precision's own rounding the best h
// stays where eps puts it.

// A noise kind's name as the batch command spells it ("normal",
// "uniform"), and the expression term that adds it ("noise", "unoise").
std::string_view noiseKindName(NoiseKind kind);
std::string_view noiseKindTerm(NoiseKind kind);
std::optional<NoiseKind> noiseKindByName(std::string_view name);
// "normal, uniform".
std::string noiseKindNames();

// f + term(s) as a function of its own, drawing f's seed: for sin, uniform
// noise of 1E-8, the expression "(sin(x)) + unoise(1e-08)". A built-in row
// is written by its expression.
Expected<TestFunction, ParseError> withNoise(const TestFunction &smooth, NoiseKind kind, double s);

// The best h at a level is the robust best h (robustBestH) over a window of
// +-0.5 decade, wider than the study's: the valley of one realisation of
// the noise is rough, and the median over a wide window finds its middle,
// so that the slope does not follow one realisation's luck.
constexpr double kNoiseBestHalfDecades = 0.5;

// Where the noise dominates: s at least this many times eps |f(x)|, the
// error of f's own rounding in the precision.
constexpr double kNoiseDominates = 100;

struct NoiseSweepCurve
{
    // (s, best h) at each level; failed where the sweep at that s has no
    // usable point.
    std::vector<CurvePoint> best;
    // The least-squares slope of log10 best h against log10 s over the
    // levels from fitFrom on whose best h lies clear of the h range's ends
    // (RobustBest::atRangeEnd); empty with fewer than three such levels.
    std::optional<SlopeFit> slope;
    double fitFrom = 0;
    // 1/(p + d), the slope the balance of the two terms predicts; empty for
    // a formula without a round-off term in the values (the complex step).
    std::optional<double> expected;
};

// One curve per experiment (its function the smooth f), each at every
// level (ascending) over the widths (ascending) at x, with the noise of
// `kind`. The levels are computed on up to `threads` threads, with the same
// results as on one; when `cancel` becomes true the work stops soon and the
// curves are incomplete (the caller drops them). Raises Exception where f
// plus a noise term is no expression (a text at the parser's limit).
std::vector<NoiseSweepCurve> noiseSweep(const std::vector<Experiment> &experiments, double x,
                                        const std::vector<double> &widths,
                                        const std::vector<double> &levels, NoiseKind kind,
                                        unsigned threads = 1,
                                        const std::atomic<bool> *cancel = nullptr);
