#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/CurveLook.h"
#include "experiments/EnumCount.h"
#include "experiments/Rational.h"

// Difference formulas as data: one row of kRows in Formula.cpp each. A
// stencil formula's row is its quotient written out, in the order of
// operations that fixes its results to the last bit (every operation in the
// precision's arithmetic):
//     central   (f(1) - f(-1)) / (2*h)
// f(k) is the stored value f(x + k*h) (k whole, or +-1/2 for half steps:
// x +- h/2 with h/2 formed once and stored; the points are formed as
// Experiment.h says), whole numbers are rounded to the precision like any
// operand, and + - * / group to the left as written, inner parentheses
// first. From the quotient come the formula's stencil, its offsets k_i and
// weights w_i with
//     D = (sum of w_i * f(x + k_i*h)) / h^d,
// and from the stencil the models: the truncation error
// C * h^p * |f^(p+d)(x)| to leading order, with
//     C = |sum of w_i * k_i^(p+d)| / (p+d)!,
// and the round-off error about eps * (sum of |w_i|) * |f(x)| / h^d.
//
// A formula that is no quotient of stored values (the complex step,
// Im f(x + i*h) / h with f evaluated in the complex arithmetic of the
// precision) names its own hook in its row, with its truncation constant.

enum class FormulaKind { Stencil, ComplexStep };

// A formula's place in the table: every row has its name here, in the
// order of the rows.
enum class FormulaId : int {
    Forward,
    Backward,
    Central,
    FivePoint,
    SevenPoint,
    Richardson,
    ComplexStep,
    ThreePoint2,
    FivePoint2,
    Forward2,
    Central3,
    Central4,
    Central5,
    Central6
};

// True for every formula; a new one is refused by the compiler until it is
// named here, and so counted.
constexpr bool isFormulaId(FormulaId id)
{
    switch (id) {
    case FormulaId::Forward:
    case FormulaId::Backward:
    case FormulaId::Central:
    case FormulaId::FivePoint:
    case FormulaId::SevenPoint:
    case FormulaId::Richardson:
    case FormulaId::ComplexStep:
    case FormulaId::ThreePoint2:
    case FormulaId::FivePoint2:
    case FormulaId::Forward2:
    case FormulaId::Central3:
    case FormulaId::Central4:
    case FormulaId::Central5:
    case FormulaId::Central6:
        return true;
    }
    return false;
}

constexpr std::size_t kFormulaCount = enumCount(isFormulaId);

// The derivatives a formula may approximate: f' to f^(6).
constexpr int kMaxDerivative = 6;

// How a derivative is written, one row per order (a missing order is a
// compile error): its mark in legends and controls, with typographic
// primes ("f‴", "f⁗", "f⁽⁵⁾"), and in plain text for data files ("f'''",
// "f''''", "f^(5)").
struct DerivativeNames
{
    std::string_view mark;
    std::string_view plain;
};
constexpr std::array<DerivativeNames, kMaxDerivative> kDerivativeNames = {{
    {"f\u2032", "f'"},
    {"f\u2033", "f''"},
    {"f\u2034", "f'''"},
    {"f\u2057", "f''''"},
    {"f\u207D\u2075\u207E", "f^(5)"},
    {"f\u207D\u2076\u207E", "f^(6)"},
}};

// The names of derivative d, 1 to kMaxDerivative.
constexpr const DerivativeNames &derivativeNames(int d)
{
    return kDerivativeNames.at(std::size_t(d) - 1);
}

// One point of a stencil: f(x + offset*h) enters D with this weight (times
// 1/h^d): as the quotient's whole numbers combine in Doubles, and exactly.
struct StencilPoint
{
    double offset;
    double weight;
    Rational exactWeight;
};

// One operation of a quotient, in postfix order: push the stored f at
// stencil point `index` (an index into Formula::stencil), push the whole
// number `index`, push h, or combine the top two.
struct QuotientStep
{
    enum Op : std::uint8_t { Value, Whole, H, Add, Sub, Mul, Div } op;
    int index = 0;
};

struct Formula
{
    FormulaId id;
    // The name the batch command uses: "central", "five-point"...
    std::string_view name;
    // For legends: "central (f(x+h)-f(x-h))/2h".
    std::string_view caption;
    // The derivative it approximates: 1 for f', 2 for f'', up to
    // kMaxDerivative.
    int derivative;
    // The order p of the truncation error.
    int order;
    FormulaKind kind;
    // The quotient as its row writes it, and compiled.
    std::string_view quotientText;
    std::vector<QuotientStep> quotient;
    // The stencil, offsets ascending (none for the complex step, whose
    // models come from its own expansion).
    std::vector<StencilPoint> stencil;
    // Whether the stencil holds the half steps +-1/2.
    bool hasHalfSteps = false;
    // sum of |w_i|, for the round-off model (0 for the complex step, which
    // has no cancellation).
    double absWeightSum;
    // C of the truncation model C * h^p * |f^(p+d)(x)|.
    double truncationConstant;
    // The colour of its curves in the error study's figures.
    Rgb colour;
};

// All formulas: the seven for f' first, then the three for f'', then the
// central ones of f''' to f^(6).
std::span<const Formula> formulas();

// The formula with this name for derivative d ("five-point" and "forward"
// exist for f' and f''); nullptr when there is none.
const Formula *formulaByName(std::string_view name, int derivative);

// The most stencil points, and the deepest stack of partial results, that a
// quotient may have.
constexpr std::size_t kMaxQuotientSize = 16;

// A row of the table as written: the name, caption, derivative d, order p
// and quotient of a stencil formula, with the truncation constant C and the
// colour of its curves; a hook's row has no quotient, and states its kind.
struct FormulaRow
{
    std::string_view name;
    std::string_view caption;
    int derivative;
    int order;
    std::string_view quotient;
    double truncationConstant = 0;
    Rgb colour = kBlack;
    FormulaKind kind = FormulaKind::Stencil;
};

// The table's rows, in the order of FormulaId.
std::span<const FormulaRow> formulaRows();

// A row compiled: the stencil and the postfix steps from the quotient, the
// truncation constant computed from the stencil in Doubles (a hook's as its
// row states it). Throws std::invalid_argument for a quotient that does not
// read, whose power of h is not the derivative's, or that exceeds
// kMaxQuotientSize.
Formula compileFormula(const FormulaRow &row, FormulaId id);

// What is wrong with a row, or empty: the quotient's fault from
// compileFormula, or a stencil that is not what its row states. From the
// exact weights w_i at offsets k_i, the moments M_j = sum of w_i * k_i^j
// must be 0 for j < p + d except M_d = d! (the quotient computes f^(d), not
// a multiple of it), M_(p+d) must not be 0 (the order is p, not more), and
// |M_(p+d)| / (p+d)! is the row's truncation constant (as the Double
// nearest to it). "order 3, not 4", "computes 2 f^(1)". A hook's row is not
// checked: its value is no weighted sum of stored values, so its stencil
// has no moments; its order and constant come from its own expansion.
std::string formulaRowFault(const FormulaRow &row);
