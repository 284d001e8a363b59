#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "compute/FailureReason.h"
#include "compute/WideReal.h"
#include "experiments/Formula.h"
#include "experiments/Precision.h"
#include "experiments/TestFunction.h"

// One experiment: a function, a formula and a precision. Its one point
// function gives the error of the formula at x with mesh width h.
//
// Storing: x and h are rounded to the precision; a stencil point x + k*h is
// formed as x + (k*h) (k*h exact for k = 1 and 2 and rounded like any product
// otherwise; a half step as x +- h/2 with h/2 formed once) and stored in the
// precision; each function value is computed (Precision.h) and stored in it;
// the quotient follows the order of operations its row writes (Formula.cpp)
// in the precision's arithmetic; D is rounded to Double for display.
//
// The main window's instance: the function sin in precision x87 is the
// window's own arithmetic. Its values come from F (reduction modulo the
// extended 2 pi); central f' and three-point f'' give the window's D1, D2,
// Diff1, Diff2 bit for bit, measured against G1 or G2 as the window compares
// them. Every other formula of sin in x87 (and every other experiment) is
// measured against the exact derivative: G1 and G2 are Doubles, and their
// own rounding (9.7E-17 at x = 10) would hide the formulas' smallest errors.
struct Experiment
{
    TestFunction function;
    const Formula *formula = nullptr;
    Precision precision = Precision::Binary64;
    // Relative error |D - g| / |g| instead of |D - g|.
    bool relative = false;
};

// The error of one point. x and h are the values stored in the precision
// (every format's rounding of a Double is a Double, so they are exact here).
// D is the precision's stored D, exact; error is |D - g| as storedError
// holds it (the format's rounding, Double for the formats whose values are
// Doubles). Either fails only beyond its format's range.
// `failed`: a domain fault (ln x at x <= 0), a zero divisor, a value beyond
// the precision's range, a relative error with g = 0, no exact derivative,
// every stencil point x + kh rounded to x; D and error are 0 then and mean
// nothing, and `reason` says why (the first fault met).
struct PointError
{
    double x = 0;
    double h = 0;
    WideReal D = 0;
    WideReal error = 0;
    bool failed = false;
    FailureReason reason = FailureReason::OutsideDomain;
};

// The exact derivative at one x, computed once for a sweep over h. `x` is
// the stored x; `failed` when the derivative does not exist there or the
// function cannot be computed in the precision at all.
struct Reference
{
    double x = 0;
    // g = f^(d)(x) to about 60 digits (the main window's instance, central
    // f' and three-point f'' of sin in x87: G1 or G2 in hi, lo = 0).
    ExactValue g;
    bool failed = false;
    // Why, from the closed set, when failed.
    FailureReason why = FailureReason::NoExactReference;
    // Why, where one is known: "the number 1e400 is beyond binary64's range"
    // (a literal of the expression that the precision cannot hold: every
    // point fails, and no exact reference is computed), "too large for an
    // exact reference: ..." (sin(1e10000)); empty otherwise.
    std::string reason;
};

Reference reference(const Experiment &experiment, double x);

// The error at the reference's x with mesh width h: |D - g| computed to
// about 60 digits and rounded at the end (relative: divided by |g| first)
// as storedError holds it. The main window's instance:
// Diff1 or Diff2 as the window stores them.
PointError pointError(const Experiment &experiment, const Reference &reference, double h);

// An error as an experiment in the precision holds it: rounded to Double
// for the formats whose values are Doubles, so that their errors keep their
// Double bits; to extended for extended, so that its 21 digits give the
// error back; binary128 otherwise.
WideReal storedError(Precision precision, WideReal error);

// pointError(experiment, reference(experiment, x), h).
PointError pointError(const Experiment &experiment, double x, double h);

// The models of the error at one x:
//   truncation(h) = T * h^p,  T = C * |f^(p+d)(x)|,
//   roundOff(h)   = R / h^d + S / h^(d-1),
//     R = eps * ((sum |w_i|) * |f(x)| + (sum over k_i != 0 of |w_i|) * |x * f'(x)|),
//     S = 2 * eps * (sum |w_i * k_i|) * |f'(x)|,
//   floor         = F = 2 * eps * |f^(d)(x)|.
// R holds the rounding of the values f(x + k_i h) to the precision (their
// level |f(x)|) and of the arguments x + k_i h themselves (a point x + kh
// is stored within eps * |x| of itself, which moves f by |x f'(x)| eps: the
// term that dominates where |x f'(x)| >> |f(x)|, worst where f(x) = 0); S
// holds the parts of both roundings that grow with kh (eps * |kh| of the
// argument, eps * |kh f'(x)| of the value's level). F is the quotient's own
// rounding: of its divisor (12*h, h*h) and of the division, each eps
// relative to the result. The optimum h* is where truncation + roundOff is
// smallest: the root of p T h^(p+d) = d R + (d-1) S h (for f', S adds a
// constant and h* = (d*R / (p*T))^(1/(p+d))). The complex step has no
// cancellation and so no round-off branch: R = S = 0, hasRoundOff false,
// no optimum, and only the floor. With `relative` every coefficient is
// divided by |f^(d)(x)|.
struct ModelTerms
{
    int p = 0;
    int d = 0;
    // Each a Double where the Double range holds it, extended beyond (the
    // models of exp(1000*x)): the same bits as Doubles wherever they fit.
    long double truncationCoefficient = 0;   // T
    long double roundOffCoefficient = 0;     // R
    long double stepRoundOffCoefficient = 0; // S
    long double floorError = 0;              // F
    bool hasRoundOff = true;
    // |f^(p+d)(x)| / |f^(p+d+1)(x)|: the distance in h over which the
    // leading truncation term describes the error (about 1E-3 for
    // exp(1000*x)); infinite where f^(p+d+1) is 0 or does not exist.
    double truncationScale = INFINITY;
    // The exact derivatives do not exist at x (or g = 0 with `relative`).
    bool failed = false;

    // Each rounded to Double where the Double range holds it.
    long double truncation(double h) const;
    long double roundOff(double h) const;
    // roundOff(h) + floorError: every rounding the model counts.
    long double completeRoundOff(double h) const;
    // Empty without a round-off branch, or when T or both R and S's share
    // in the optimum are 0.
    std::optional<double> optimumH() const;
    // truncation + roundOff at optimumH().
    std::optional<long double> optimumError() const;
};

ModelTerms models(const Experiment &experiment, double x);

// The terms of those models for a formula at the stored x from the levels
// they take: T, |f(x)|, |f'(x)| and |f^(d)(x)| (exact, or a step
// selector's estimates), with the precision's eps.
ModelTerms modelTerms(const Formula &formula, long double eps, double x, long double truncation,
                      long double f, long double slope, long double g);

// x or h as the precision stores it: rounded to the precision once and held
// as a Double (exact: every format holds the rounding of a Double). The
// experiment's x and h, and the step selectors' trial and chosen h.
double storedIn(Precision precision, double value);

// For the step selectors: f at the stencil point x + k*h (k a whole number
// or +-1/2) formed and stored exactly as pointError forms it, its value as
// stored in the precision (every format's value is exact in binary128);
// empty on a fault.
std::optional<__float128> stencilValue(const Experiment &experiment, double x, double h, double k);

// D of the experiment at x and h (both stored in the precision first) as
// the precision stores it, exact in binary128; empty on a fault. The value
// pointError measures.
std::optional<__float128> differenceValue(const Experiment &experiment, double x, double h);

// |q - (g.hi + g.lo)| to binary128: q - hi exactly as s + t (Knuth's
// two-sum), then s + (t - lo). The error of a value against an exact
// reference.
__float128 distance(__float128 q, const ExactValue &g);
