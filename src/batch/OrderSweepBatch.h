#pragma once

#include <string>

#include "batch/BatchOptions.h"
#include "batch/OutputFile.h"

// --order-sweep with --sweep-h X and the study's options (--function,
// --derivative, --precision, --relative, --seed, --h-from, --h-to,
// --h-points): the best error of the central stencils of 3, 5, ..., 15
// points for f^(d) (those with enough points for d), each swept over the h
// range in each precision. Writes a header line "points" and the columns
// PRECISION/best_error and PRECISION/slope for each precision, then a line
// per stencil (the best errors with their precision's significant digits,
// 17 up to x87, extended 21, binary128 36, the slopes with 17; "fail" where
// the sweep has no best
// error, "none" where no slope is fitted). With --plot FILE the figure the
// error study window's "Best Error Against Points" shows, PNG, SVG or PDF
// by the file's ending. Raises BadOption for a bad value.

// What does not go with --order-sweep among the options read, or empty.
std::string orderSweepProblem(const BatchOptions &options);

int writeOrderSweep(const BatchOptions &options, OutputFile &out);
