#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/OutputFile.h"
#include "experiments/Expected.h"
#include "experiments/SelectorStudy.h"

// The batch command's outputs of step selectors judged along x
// (--selectors LIST --along-x X0 X1 N).

// The selectors named in a comma-separated LIST, in its order
// ("fixed,mathur", "mathur,mathur/noise": a selector's measured-noise form
// by its name); the message for the first unknown name otherwise:
// "Unknown selector 'foo'".
Expected<std::vector<const StepSelector *>, std::string> parseSelectorList(std::string_view list);

// A header line
//   x<TAB>best_h<TAB>best_error<TAB>SEL/h<TAB>SEL/error<TAB>SEL/evaluations...
// then one line per x, values with 17 significant digits (the errors with
// the precision's: extended 21, binary128 36), "fail" for the
// best h and error where the sweep failed and for a selector's h and error
// where it failed (its evaluations are written still).
std::string selectorAlongXText(const std::vector<SelectorPoint> &points,
                               std::span<const StepSelector *const> selectors);

// The summary table: a header line
//   selector<TAB>median_ratio<TAB>ratio_90<TAB>failures<TAB>mean_evaluations
// then one line per selector, ratios and mean evaluations with 17
// significant digits ("nan" without a successful point).
std::string selectorSummaryText(const std::vector<SelectorSummary> &table);

// --selectors LIST --along-x X0 X1 N for one experiment (one formula, one
// precision): the along-x table, written row by row as the points are
// judged, or with `summary` the summary table, to `out`. The summary holds
// every point: their memory is checked first (EOutOfMemory), and the
// progress is shown on `progressFd` when it is a terminal. With `plot`,
// every point is held too and handed to it with the summary afterwards (the
// figure of --plot). Where the sweep failed at every x (no best h to judge
// against), a line on `progressFd` says so with the most common reason
// ("slopewise-batch: the sweep failed at every x: f overflows") and the
// status is kExitError; else kExitDone. The message of a bad option
// instead: an unknown selector, or more than one experiment.
Expected<int, std::string> writeSelectorStudy(
    const std::vector<Experiment> &experiments, double x0, double x1, std::int32_t n,
    const std::string &list, bool summary, OutputFile &out, int progressFd,
    const std::function<void(std::vector<SelectorPoint>, std::vector<SelectorSummary>,
                             std::vector<const StepSelector *>)> &plot = {});
