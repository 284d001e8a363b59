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
// below ^, so -x^2 is -(x^2)), parentheses, and the functions sin cos tan
// exp log sqrt abs applied to a parenthesised argument. Names are case
// sensitive; blanks are ignored.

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

    // f(x), f'(x), ..., f^(maxOrder)(x) at the Double x, each rounded to
    // extended once; empty where f or a derivative does not exist at x
    // (ln x at x <= 0, sqrt of a negative number, a zero divisor, a value
    // beyond the extended range).
    std::optional<std::vector<long double>> exactDerivatives(double x, int maxOrder) const;
    // The same to about 60 digits, for errors of the most precise formats.
    std::optional<std::vector<ExactValue>> exactDerivativesWide(double x, int maxOrder) const;
    // exactDerivativesWide, or why there are none: empty where f or a
    // derivative does not exist at x, "too large for an exact reference: ..."
    // where a trigonometric argument is too large to reduce exactly within
    // milliseconds (sin(1e10000)).
    Expected<std::vector<ExactValue>, std::string> exactDerivativesOrReason(double x,
                                                                            int maxOrder) const;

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
