#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/Expected.h"
#include "experiments/Tape.h"

// Test functions: the built-in rows (sin, cos, exp, cube, abs-cube, runge,
// ln, noisy-sin) and typed expressions. A function is evaluated in each
// precision by the engine (Experiment.h), and its exact derivatives come
// from Taylor-mode automatic differentiation in 256-bit MPFR arithmetic,
// never from differences.
//
// Expressions: numbers (1, 2.5, .5, 1e-3, 2.5E+2), x, pi, e, the operators
// + - * / ^ (^ binds tightest and groups to the right; unary minus binds
// below ^, so -x^2 is -(x^2)), parentheses, and the functions of
// functionNames() (Tape.h: sin cos tan atan asin acos sinh cosh tanh asinh
// acosh atanh exp expm1 log log1p log2 log10 sqrt cbrt abs erf erfc gamma
// lgamma of one argument, pow hypot min max of two, separated by a comma).
// x^(p/q) with a literal fraction whose lowest terms have an odd q is the
// real power, for a negative x too (x^(1/3) is cbrt(x)). Names are case
// sensitive; blanks are ignored.
//
// Noise: noise(s) is a normal term of standard deviation s, unoise(s) a
// uniform one of standard deviation s (on [-s sqrt 3, s sqrt 3]), round(f, s)
// is f rounded to the nearest multiple of s 2^floor(log2 |f|) (a solver that
// returns s-relative digits; s <= 0 is a fault). s may depend on x:
// noise(1e-8*abs(x)) is relative noise. A term's value at x depends only on
// the bits of x as the precision stores it, the function's seed and the
// term's place in the expression, in every arithmetic (the complex step
// adds it to the real part only, and rounds the real part only). The exact
// derivatives are those of the smooth part: noise(s) is 0, round(f, s) is f.
//
// The exact derivatives exist where the automatic differentiation finds
// them: not at a kink (abs, min, max where the two sides first differ in a
// derivative of odd order, which is the first one missing: |x| at 0 has no
// f′, |x|^3 no f‴), not at a root's branch point (sqrt, cbrt, x^(1/3), asin
// and acos at +-1, acosh at 1, each at a zero of its argument: a value, no
// derivative), and neither f nor a derivative where f is not defined (a
// zero divisor, a pole, outside the domain, a negative base with a
// non-integer exponent that is no such fraction).

// A number known to about 60 significant digits: hi + lo, two binary128
// numbers with |lo| below half a unit in the last place of hi.
struct ExactValue
{
    __float128 hi = 0;
    __float128 lo = 0;
};

// The engine's compiled form of a function; see TestFunctionImpl.h.
struct FunctionImpl;

class TestFunction
{
  public:
    // A built-in row's name ("sin", "noisy-sin"...) first; any other text is
    // read as an expression in x.
    static Expected<TestFunction, ParseError> parse(std::string_view nameOrExpression);

    // The row's name, or the expression as typed (blanks trimmed at the ends).
    const std::string &name() const;
    // For legends: "sin x", "1/(1+25x^2)", or the expression as typed.
    const std::string &caption() const;
    // True for the built-in sin, the main window's function.
    bool isMainWindowSine() const;
    // A copy whose noise terms draw the realisation `seed` (0 by default):
    // the same seed, the same values at every x; another seed, others.
    TestFunction withSeed(unsigned seed) const;
    unsigned seed() const;

    // f(x), f'(x), ..., f^(maxOrder)(x) at the Double x, each rounded to
    // extended once; empty where f or a derivative does not exist at x
    // (ln x at x <= 0, sqrt of a negative number, a zero divisor, |x| at 0,
    // a value beyond the extended range).
    std::optional<std::vector<long double>> exactDerivatives(double x, int maxOrder) const;
    // The same to about 60 digits, for errors of the most precise formats.
    std::optional<std::vector<ExactValue>> exactDerivativesWide(double x, int maxOrder) const;
    // exactDerivativesWide, or why there are none: "f is not defined at
    // x = 0" (ln x at 0), "f′ does not exist at x = 0" (|x| at 0; the lowest
    // order missing is named: f″, f‴, f⁽⁴⁾...), "too large for an exact
    // reference: ..." where a trigonometric argument is too large to reduce
    // exactly within milliseconds (sin(1e10000)), empty where a derivative
    // is beyond binary128's range.
    Expected<std::vector<ExactValue>, std::string> exactDerivativesOrReason(double x,
                                                                            int maxOrder) const;

    // Why the complex step cannot evaluate the function: it uses a function
    // without a complex form here (erf, erfc, gamma, lgamma, min, max):
    // "the complex step needs a complex erf, which is not available";
    // nothing where it can.
    std::optional<std::string> complexStepProblem() const;

    // For the engine.
    const FunctionImpl &impl() const { return *impl_; }

  private:
    explicit TestFunction(std::shared_ptr<const FunctionImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const FunctionImpl> impl_;
};

// A built-in row. Its values in the precisions come from compiled code (no
// interpreter), its exact derivatives from automatic differentiation of
// `expression`.
struct FunctionRow
{
    std::string_view name;
    std::string_view caption;
    std::string_view expression;
};

// The built-in rows, in the order the batch command lists them.
std::span<const FunctionRow> functions();

// The names of the expressions' functions, from functionNames(): "sin cos
// tan ... lgamma; of two arguments: pow hypot min max".
std::string expressionFunctionsText();

// What an expression may hold, for the function box's help: the built-in
// rows, the operators and constants, the functions, the real powers of
// negative bases, where derivatives do not exist and what the complex step
// cannot compute. Lines separated by '\n'.
std::string expressionHelp();
