#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "compute/CurveSummary.h"
#include "compute/Sweep.h"
#include "experiments/Experiment.h"
#include "experiments/NoiseEstimate.h"

// Studies of a list of experiments: their errors over many mesh widths at
// one x, or along a grid of x at one h, one curve per experiment, and the
// summary figures of a sweep over h.

// The main window's experiments: sin x (reduced modulo the extended 2 pi)
// in x87, the central difference of f' and the three-point difference of
// f'', whose errors are the run's Diff1 and Diff2.
std::vector<Experiment> mainWindowExperiments();

// One experiment's curve: points (h or x, error, failed) in the order of
// the widths or the grid, and how many of them failed.
struct StudyCurve
{
    std::vector<CurvePoint> points;
    int failures = 0;
};

// The errors of each experiment at x for each of the widths (ascending;
// meshWidths gives them). The exact derivative at x is computed once per
// experiment; where it does not exist every point fails. When `cancel` is
// given and becomes true, the loop stops at the next point and the curves
// are left short (the caller drops them).
std::vector<StudyCurve> sweepOverH(const std::vector<Experiment> &experiments, double x,
                                   const std::vector<double> &widths,
                                   const std::atomic<bool> *cancel = nullptr);

// The errors of each experiment with mesh width h at the n + 1 grid points
// of [x0, x1], formed as the main window's run forms them (gridStep and
// gridPointX). Points carry x in place of h. `cancel` as for sweepOverH.
std::vector<StudyCurve> alongX(const std::vector<Experiment> &experiments, double x0, double x1,
                               int n, double h, const std::atomic<bool> *cancel = nullptr);

// The main window's sweep at x: sweepOverH of mainWindowExperiments(),
// where a width at which one difference fails fails in both curves, as a
// floating-point fault ends the run's whole grid point; each curve's
// smallest error, and its truncation and round-off models at every width
// (the classic pair, formed with the window's own sine and cosine: see
// Study.cpp).
ModelledSweep mainWindowSweep(double x, const std::vector<double> &widths);

// The summary figures of one curve of a sweep over h at x:
// - best: the robust best h (robustBestH: the median over +-0.1 decade),
//   flagged where it lies within 0.1 decade of the range's ends;
// - modelH, modelError: the models' optimum h* and the model error there
//   (none for the complex step, which has no round-off branch);
// - slope: least squares in log-log over the truncation range, the widths
//   where the truncation model is at least ten times the complete round-off
//   model (completeRoundOff: the values, the arguments x + kh and the
//   quotient's own rounding) and h <= min(0.1, |f^(p+d)| / |f^(p+d+1)|),
//   above which the leading term of a formula no longer describes it (the
//   ratio is the distance over which f's leading derivative holds: 1E-3
//   for exp(1000*x)); no slope when fewer than three usable
//   points lie there (binary16, whose eps leaves no such range, or a
//   function whose truncation term vanishes at x). fitLow and fitHigh are
//   the range's ends.
struct CurveFigures
{
    RobustBest best;
    std::optional<double> modelH;
    // A Double where it fits, extended beyond.
    std::optional<long double> modelError;
    std::optional<SlopeFit> slope;
    double fitLow = 0, fitHigh = 0;
};

// The widest h of the range the slope is fitted over (for f that changes
// on a scale of 1 or more).
constexpr double kFitLargestH = 0.1;

CurveFigures curveFigures(const Experiment &experiment, double x, const StudyCurve &curve);
// The same with the noise of f at x measured already (estimateNoise), so
// that a study that shows the estimate does not measure it twice.
CurveFigures curveFigures(const Experiment &experiment, double x, const StudyCurve &curve,
                          const NoiseEstimate &noise);
