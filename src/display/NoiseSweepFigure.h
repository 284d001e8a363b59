#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "display/StudyFigure.h"
#include "display/StudyPlots.h"
#include "experiments/NoiseSweep.h"

// The teaching picture "best h against noise": for the study's function,
// formulas and precisions at its x over its h range, the best h of f plus
// noise of level s at each of `count` levels from `from` to `to` (spaced
// evenly in log s), drawn log-log with each curve's fitted slope in the
// legend ("forward/binary64: best h ~ s^0.50, expected 0.50"). The window's
// dialog and the batch command's --best-h-noise draw the same figure from
// here.

struct NoiseLevels
{
    NoiseKind kind = NoiseKind::Uniform;
    double from = 1E-16, to = 1E-4;
    int count = 13;
};

// The most levels one picture takes.
constexpr int kMostNoiseLevels = 61;

struct NoiseSweepStudy
{
    StudyChoice choice;
    NoiseLevels levels;
    std::string caption; // the smooth function's
    StudyExperiments chosen;
    std::vector<NoiseSweepCurve> curves;
};

// The levels' values: meshWidths(from, to, count).
std::vector<double> noiseLevelValues(const NoiseLevels &levels);

// The sweep of the choice's experiments (studyExperiments: the choice's
// seed drawn) on up to `threads` threads; incomplete when `cancel` became
// true. Raises Exception where f plus a noise term is no expression.
NoiseSweepStudy computeNoiseSweepStudy(const TestFunction &function, const StudyChoice &choice,
                                       const NoiseLevels &levels, unsigned threads = 1,
                                       const std::atomic<bool> *cancel = nullptr);

// "best h ~ s^0.50, expected 0.50", "no slope", in the separator's digits.
std::string noiseSlopeText(const NoiseSweepCurve &curve, char separator);

Figure noiseSweepFigure(const NoiseSweepStudy &study, char separator);
