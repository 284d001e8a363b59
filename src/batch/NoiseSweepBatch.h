#pragma once

#include <string>

#include "batch/BatchOptions.h"
#include "batch/OutputFile.h"
#include "display/NoiseSweepFigure.h"

// --best-h-noise S_FROM:S_TO[:K] with --sweep-h X and the study's options
// (--function, --formula, --precision, --derivative, --relative, --seed,
// --h-from, --h-to, --h-points): the best h of f plus noise of each of K
// levels (13 without one) from S_FROM to S_TO, spaced evenly in log s, of
// the kind of --noise-kind (uniform or normal; uniform without one). Writes
// a header line "s" and one column per curve named FORMULA/PRECISION, a
// line per level (17 significant digits, "fail" where the sweep has no best
// h), then a line "slope" with each curve's fitted slope of log10 best h
// against log10 s ("none" where too few levels are fitted). With --plot FILE
// the figure the error study window's "Best h Against Noise" shows, PNG,
// SVG or PDF by the file's ending. Raises BadOption for a bad value.

// The levels of --best-h-noise and --noise-kind; raises BadOption:
// "option '--best-h-noise' needs S_FROM:S_TO or S_FROM:S_TO:K, not '1e-8'".
NoiseLevels noiseLevelsOption(const std::string &range, const std::string &kind);

// What does not go with --best-h-noise among the options read, or empty.
std::string bestHNoiseProblem(const BatchOptions &options);

int writeBestHNoise(const BatchOptions &options, OutputFile &out);
