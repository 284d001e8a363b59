#pragma once

#include <optional>
#include <vector>

#include "compute/CurveSummary.h"

// The mesh widths of a sweep over h, and the data of a sweep with its
// models (the experiments compute it, the "Error against h" picture draws
// it).

// The range of the view and the batch command's sweep by default: 400 mesh
// widths from 1E-16 to 1.
constexpr double kSweepFrom = 1E-16;
constexpr double kSweepTo = 1;
constexpr int kSweepPoints = 400;

// `count` mesh widths spaced evenly in log10 from `from` to `to` (both
// positive): h_k = 10^(e_from + (e_to - e_from) k / (count - 1)), the
// exponents and the power extended, each h rounded to Double once. An end
// that is the Double of a whole power of ten (1E-16, 1) takes that power's
// exact exponent, so that decade steps land on the decimal powers; any other
// end takes its extended log10. The first width is `from` and the last `to`,
// exactly. meshWidths(1E-16, 1, 400) starts at 1E-16 and ends at 1; a count
// of 1 gives `from` alone, a count below 1 none.
std::vector<double> meshWidths(double from, double to, int count);

// A sweep over h at one x with the models of each curve: the data of the
// "Error against h" picture, one curve per experiment.
struct ModelledCurve
{
    // (h, error, failed) for each width.
    std::vector<CurvePoint> points;
    // The truncation and round-off models at each width, rounded to Double;
    // empty where a model is beyond the Double range or does not exist.
    std::vector<std::optional<double>> truncation, roundOff;
    // The smallest measured error (smallestError).
    BestH best;
};

struct ModelledSweep
{
    double x = 0;
    std::vector<double> widths;
    std::vector<ModelledCurve> curves;
    // The widths where some curve failed.
    int failures = 0;
};
