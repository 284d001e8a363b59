#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/Expected.h"
#include "experiments/Formula.h"
#include "experiments/Rational.h"

// Typed stencils: a difference formula given by its offsets k_i (whole or
// half steps) and the derivative order d it approximates,
//     D = (sum of w_i * f(x + k_i*h)) / h^d.
// The weights w_i are the exact rationals for which D is exact for every
// polynomial of degree below the number of points (Fornberg's algorithm).
// From them, with the moments M_j = sum of w_i * k_i^j:
//   - the order p: M_(p+d) is the first non-zero moment past M_d;
//   - the truncation constant C = |M_(p+d)| / (p+d)!, so that the error is
//     C * h^p * |f^(p+d)(x)| to leading order;
//   - sum of |w_i|, which scales the round-off error eps * |f| / h^d.

// The limits of a typed stencil: how many points, the derivative orders,
// and how far from x a point may lie (in steps h).
constexpr std::size_t kMaxStencilPoints = 15;
constexpr int kMaxStencilDerivative = kMaxDerivative;
constexpr int kMaxStencilOffset = 16;

// The id of every typed stencil's formula: no row of the formula table
// (isFormulaId is false for it), so nothing that asks for a row by id
// finds one.
constexpr FormulaId kTypedStencilId = static_cast<FormulaId>(-1);

struct StencilWeights
{
    // The offsets, ascending, and the weight at each.
    std::vector<Rational> offsets;
    std::vector<Rational> weights;
    int derivative = 1;
    // p and C as above, and sum of |w_i|.
    int order = 0;
    WideRational truncationConstant;
    WideRational absWeightSum;
};

// The offsets of a typed list: "-2,-1,0,1,2", "-1/2, 1/2", "-1.5,-0.5"
// (blanks ignored); the reason when a number does not read or is no whole
// or half step ("offset 1/3 is no whole or half step").
Expected<std::vector<Rational>, std::string> parseStencilOffsets(std::string_view text);

// The weights, order, constant and sum of |w| of the stencil for f^(d),
// from its offsets in any order; or why there are none: "derivative order
// 7 is not 1 to 6", "3 points cannot give f^(3): it needs 4",
// "offset 1 is repeated", "16 points: at most 15", "offset 17 is more than
// 16 steps from x", "offset 1/3 is no whole or half step".
Expected<StencilWeights, std::string> stencilWeights(std::span<const Rational> offsets,
                                                     int derivative);

// The quotient of a stencil in the canonical order of operations, as the
// formula rows write it: the weights times their common denominator L as
// whole numbers; first the symmetric pairs, largest |w| first, as
// w*(f(k) - f(-k)) (or the two swapped, so that w > 0) or w*(f(k) + f(-k)),
// then the other points from the largest |w| down, as w*f(k); a weight 1
// is not written; the sum runs left to right, led by the first of these
// terms that adds (a quotient starts with no minus), and is divided by
// L*h^d with h^d = h*h*...*h left to right:
//     offsets -2..2, d = 1:  "(8*(f(1) - f(-1)) + (f(-2) - f(2))) / (12*h)"
// Points of weight 0 are left out. The reason when the whole numbers
// exceed what a quotient holds (2147483647), or a half step is not +-1/2
// (the points x +- 3/2 h are not formed).
struct StencilQuotient
{
    std::string text;
};
Expected<StencilQuotient, std::string> stencilQuotient(const StencilWeights &stencil);

// The names of a typed stencil: "stencil −2…2, f‴" for legends (a run of
// whole steps as its ends, other offsets one by one: "stencil −1/2 1/2, f′")
// and "stencil(-2,-1,0,1,2)" for columns and the batch.
std::string stencilCaption(std::span<const Rational> offsets, int derivative);
std::string stencilName(std::span<const Rational> offsets);

// The formula of a typed stencil, compiled from its canonical quotient and
// checked as a row of the table is (formulaRowFault), and kept for the
// rest of the program: the same offsets and d give the same pointer, from
// any thread. Its id is kTypedStencilId. Or the reason there is none.
Expected<const Formula *, std::string> stencilFormula(std::span<const Rational> offsets,
                                                      int derivative);

// The formula of a typed quotient for f^(d), written as the formula rows
// write theirs ("(8*(f(1) - f(-1)) + (f(-2) - f(2))) / (12*h)", a typed
// stencil's quotient edited further): its points and exact weights read
// from the quotient, its order and constant from their moments, checked as
// a row of the table is. Named "quotient(TEXT)" in columns and
// "TEXT, f′" in legends; the reason when it is no stencil of f^(d):
// "computes 2 f^(1)", "no multiple of f^(2): moment 1 is 1", a quotient that
// does not read or whose power of h is not d's.
Expected<const Formula *, std::string> quotientFormula(std::string_view text, int derivative);
