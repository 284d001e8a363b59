#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "compute/CurveSummary.h"
#include "experiments/Expected.h"
#include "experiments/Experiment.h"
#include "experiments/Rational.h"

// The best error against the number of points: for f^(d) at x, the central
// stencils of n = 3, 5, ..., 15 points (offsets -(n-1)/2 .. (n-1)/2, those
// with enough points for d), each swept over the h range in each precision.
// Each stencil's order p grows with n, so its truncation error falls
// faster as h shrinks; its sum of |w| grows too, and so does the round-off
// term eps |f| sum|w| / h^d. The best error falls with n while truncation
// limits it, until the round-off wins.

// The least and the most points of the family.
constexpr int kOrderSweepFewestPoints = 3;
constexpr int kOrderSweepMostPoints = 15;

struct OrderSweepStencil
{
    int points = 0;
    std::vector<Rational> offsets;
    const Formula *formula = nullptr; // stencilFormula's
    int order = 0;                    // its order of accuracy p
};

// The central family for f^(d): odd n from the fewest points that give
// f^(d) (d + 1, or d + 2 where d + 1 is even) up to 15; or the reason there
// is none: "derivative order 7 is not 1 to 6".
Expected<std::vector<OrderSweepStencil>, std::string> centralStencils(int derivative);

// The offsets as the Stencils field takes them: "-1,0,1".
std::string offsetsText(const OrderSweepStencil &stencil);

struct OrderSweepCurve
{
    Precision precision = Precision::Binary64;
    // (n, the robust best error over the h range) per stencil; failed where
    // the sweep has no usable point.
    std::vector<CurvePoint> best;
    // Each stencil's fitted slope of log error against log h
    // (curveFigures); empty where too few points lie in the truncation
    // range.
    std::vector<std::optional<SlopeFit>> slopes;
};

// One curve per precision, in the order given, for the stencils of
// centralStencils(derivative), each swept over the widths (ascending) at
// x. The sweeps run on up to `threads` threads, with the same results as on
// one; when `cancel` becomes true the work stops soon and the curves are
// incomplete (the caller drops them). The reason when the derivative has
// no family.
Expected<std::vector<OrderSweepCurve>, std::string>
orderSweep(const TestFunction &function, double x, int derivative,
           const std::vector<Precision> &precisions, const std::vector<double> &widths,
           bool relative, unsigned threads = 1, const std::atomic<bool> *cancel = nullptr);
