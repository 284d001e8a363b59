#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/OutputFile.h"
#include "experiments/NoiseEstimate.h"

// --noise-estimate: the noise of the study's function measured in each of
// its precisions (experiments/NoiseEstimate.h).
//
// With --sweep-h X, instead of the sweep, a line per precision:
//     precision  noise  noise_evaluations  spacing  reason
// ("fail" for the noise and the reason where the estimate failed). With
// --along-x, after the curves' columns, noise/PRECISION and
// noise_evaluations/PRECISION for each precision, "fail" where the
// estimate failed; then one line on standard error for each precision with
// failures: "noise/binary64: 3 of 101 points failed: the points are too
// close: no noise in the differences" (the most frequent reason).
class NoiseColumns
{
  public:
    // The first experiment of each precision, in the order they come.
    explicit NoiseColumns(const std::vector<Experiment> &experiments);

    void appendHeader(std::string &line) const;
    // The cells of the point x; counts its failures.
    void appendRow(std::string &line, double x);
    // The failure lines, after `points` rows.
    void reportFailures(int err, std::int64_t points) const;

  private:
    std::vector<Experiment> m_experiments;
    std::vector<std::int64_t> m_failures;
    // Per precision, the count of each verdict.
    std::vector<std::vector<std::int64_t>> m_verdicts;
};

// The lines of --sweep-h X --noise-estimate.
void writeNoiseAt(OutputFile &out, const std::vector<Experiment> &experiments, double x);
