#pragma once

#include <optional>
#include <string>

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
// extended 2 pi), its reference is G1 (f') or G2 (f'') as the window
// compares them, and central and three-point give the window's D1, D2,
// Diff1, Diff2 bit for bit.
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
// `failed`: a domain fault (ln x at x <= 0), a zero divisor, a value beyond
// the precision's range, a relative error with g = 0; D and error are 0 then
// and mean nothing.
struct PointError
{
    double x = 0;
    double h = 0;
    double D = 0;
    double error = 0;
    bool failed = false;
};

// The exact derivative at one x, computed once for a sweep over h. `x` is
// the stored x; `failed` when the derivative does not exist there or the
// function cannot be computed in the precision at all.
struct Reference
{
    double x = 0;
    // g = f^(d)(x) to about 60 digits (the main window's instance: G1 or G2
    // in hi, lo = 0).
    ExactValue g;
    bool failed = false;
    // Why, where one is known: "the number 1e400 is beyond binary64's range"
    // (a literal of the expression that the precision cannot hold: every
    // point fails, and no exact reference is computed), "too large for an
    // exact reference: ..." (sin(1e10000)); empty otherwise.
    std::string reason;
};

Reference reference(const Experiment &experiment, double x);

// The error at the reference's x with mesh width h: |D - g| computed to
// about 60 digits and rounded to Double at the end (relative: divided by
// |g| first). The main window's instance: Diff1 or Diff2 as the window
// stores them.
PointError pointError(const Experiment &experiment, const Reference &reference, double h);

// pointError(experiment, reference(experiment, x), h).
PointError pointError(const Experiment &experiment, double x, double h);

// The classic models of the error at one x:
//   truncation(h) = T * h^p,  T = C * |f^(p+d)(x)|,
//   roundOff(h)   = R / h^d,  R = eps * (sum |w_i|) * |f(x)|,
// the optimum h* = (d*R / (p*T))^(1/(p+d)), where their sum is smallest,
// and the sum there. The complex step has no cancellation and so no
// round-off floor: R = 0, hasRoundOff false, no optimum. With `relative`
// both coefficients are divided by |f^(d)(x)|.
struct ModelTerms
{
    int p = 0;
    int d = 0;
    double truncationCoefficient = 0; // T
    double roundOffCoefficient = 0;   // R
    bool hasRoundOff = true;
    // The exact derivatives do not exist at x (or g = 0 with `relative`).
    bool failed = false;

    // Each rounded to Double; +inf beyond its range.
    double truncation(double h) const;
    double roundOff(double h) const;
    // Empty without a round-off floor, or when T or R is 0.
    std::optional<double> optimumH() const;
    // truncation + roundOff at optimumH().
    std::optional<double> optimumError() const;
};

ModelTerms models(const Experiment &experiment, double x);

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
