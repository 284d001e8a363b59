#pragma once

#include <optional>
#include <vector>

#include "compute/FailureReason.h"
#include "compute/WideReal.h"

// Summaries of one measured error curve over mesh widths h: where its
// valley is, robustly, and the slope of its truncation branch. Pure
// functions over (h, error) data; the models that say where the truncation
// branch lies are the caller's.

// One measured point of a curve: where it was measured (the mesh width h
// of a curve over h, the argument x of a curve along x), the error there,
// and whether its computation failed (the error means nothing then), and
// why.
struct CurvePoint
{
    double at = 0;
    WideReal error = 0;
    bool failed = false;
    // Meaningful only where failed.
    FailureReason reason = FailureReason::OutsideDomain;
};

// The robust best h: for each usable point i (not failed) the median of the
// usable errors at the points whose log10 h lies within +-halfDecades of
// log10 h_i (the point itself included); the point with the smallest median
// wins, the smaller h among equal medians. The curve's h ascend. On a discrete grid the window is
// every grid point j with |log10 h_j - log10 h_i| <= halfDecades (with a
// relative slack of 1E-9 so that a grid step of exactly halfDecades / n
// keeps its end points); near the ends of the grid the window is one-sided
// and holds fewer points. A median of an even count is the mean of the two
// middle errors. So one lucky sample (an error far below its neighbours in
// the round-off noise) never wins: its window's median is its neighbours'
// level. index -1 when no point is usable.
struct RobustBest
{
    int index = -1;
    double h = 0;
    WideReal error = 0;  // the measured error at h
    WideReal median = 0; // the median of the window around h: the valley's level
    // h lies within halfDecades of either end of the curve's range (its
    // first or last h, failed or not): the valley may lie beyond the range,
    // and h is then where the range stops, not where the error is least.
    bool atRangeEnd = false;
};

RobustBest robustBestH(const std::vector<CurvePoint> &curve, double halfDecades = 0.1);

// The median of each point's window as robustBestH takes it (the same
// window of +-halfDecades in log10 h); NaN at a failed point.
std::vector<WideReal> windowMedians(const std::vector<CurvePoint> &curve, double halfDecades = 0.1);

// The smallest measured error of a curve and where it is: the plain
// minimum, lucky samples and all (the robust best h is the study's figure;
// this is the mark of the "Error against h" picture). The first of equal
// errors, the smallest h, wins; index -1 when no point is usable.
struct BestH
{
    int index = -1;
    double h = 0;
    WideReal error = 0;
};

BestH smallestError(const std::vector<CurvePoint> &curve);

// The least-squares slope of log10 error against log10 h over the usable
// points with hLow <= h <= hHigh and an error above zero (a zero has no
// logarithm). Empty when fewer than three such points lie in the range,
// or when their h are all equal.
struct SlopeFit
{
    double slope = 0;
    int points = 0;
};

std::optional<SlopeFit> fitSlope(const std::vector<CurvePoint> &curve, double hLow, double hHigh);
