#include <gtest/gtest.h>

#include "experiments/Quad.h"
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "experiments/Experiment.h"
#include "experiments/Tape.h"

// The functions of the expressions beyond sin, cos, tan, exp, log, sqrt and
// abs: their exact derivatives against closed forms and identities, where
// the derivatives do not exist and why, their values in the precisions, the
// complex step's refusals, and the classic test rows.

namespace {
TestFunction function(const std::string &text)
{
    const Expected<TestFunction, ParseError> parsed = TestFunction::parse(text);
    EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error().message);
    return *parsed;
}

// Order 0 to 6 against closed forms, at several x.
TEST(ExpressionFunctions, DerivativesOfOrdersOneToSixMatchClosedForms)
{
    constexpr long double kEuler = 0.57721566490153286060651209L;
    constexpr long double kZeta3 = 1.20205690315959428539973816L;
    constexpr long double kZeta5 = 1.03692775514336992633136549L;
    const long double pi = std::acos(-1.0L);
    const long double ln2 = std::log(2.0L);
    // d^n/dx^n atan x = (-1)^(n-1) (n-1)! sin(n acot x) / (1 + x^2)^(n/2).
    const auto atanRow = [](long double x) {
        std::vector<long double> d = {std::atan(x)};
        long double factorial = 1;
        for (int n = 1; n <= 6; ++n) {
            if (n > 1)
                factorial *= n - 1;
            const long double sign = n % 2 == 1 ? 1 : -1;
            d.push_back(sign * factorial * std::sin(n * std::atan2(1.0L, x)) /
                        std::pow(1 + x * x, n / 2.0L));
        }
        return d;
    };
    // erf^(n+1)(x) = 2/sqrt(pi) (-1)^n H_n(x) e^(-x^2), Hermite's H_n.
    const auto erfRow = [pi](long double x, bool complement) {
        std::vector<long double> d = {complement ? std::erfc(x) : std::erf(x)};
        long double previous = 1, hermite = 1; // H_{n-1}, H_n
        for (int n = 0; n < 6; ++n) {
            const long double value =
                2 / std::sqrt(pi) * (n % 2 == 0 ? 1 : -1) * hermite * std::exp(-x * x);
            d.push_back(complement ? -value : value);
            const long double next = 2 * x * hermite - 2 * n * previous;
            previous = hermite;
            hermite = next;
        }
        return d;
    };
    // tanh^(n) = P_n(tanh x) with P_0(t) = t, P_(n+1) = P_n'(t) (1 - t^2).
    const auto tanhRow = [](long double x) {
        std::vector<long double> p = {0, 1}; // coefficients of P_0
        std::vector<long double> d;
        const long double t = std::tanh(x);
        for (int n = 0; n <= 6; ++n) {
            long double value = 0;
            for (std::size_t k = p.size(); k-- > 0;)
                value = value * t + p[k];
            d.push_back(value);
            std::vector<long double> next(p.size() + 1);
            for (std::size_t k = 1; k < p.size(); ++k) {
                next[k - 1] += k * p[k];
                next[k + 1] -= k * p[k];
            }
            p = next;
        }
        return d;
    };
    // The Double 0.7, not the extended 0.7L.
    const long double x7 = 0.7;
    const long double s7 = std::sinh(x7), c7 = std::cosh(x7);
    const long double c3 = std::cbrt(-3.0L);
    const struct
    {
        std::string function;
        double x;
        std::vector<long double> expected;
    } rows[] = {
        {"atan(x)", 0.5, atanRow(0.5L)},
        {"atan(x)", -2, atanRow(-2)},
        {"atan", 0.5, atanRow(0.5L)},
        {"sinh(x)", 0.7, {s7, c7, s7, c7, s7, c7, s7}},
        {"cosh(x)", 0.7, {c7, s7, c7, s7, c7, s7, c7}},
        {"tanh(x)", 0.7, tanhRow(x7)},
        {"tanh(x)", -3, tanhRow(-3)},
        {"erf(x)", 0.7, erfRow(x7, false)},
        {"erf(x)", -1.5, erfRow(-1.5L, false)},
        {"erfc(x)", 2, erfRow(2, true)},
        // (-3)^(1/3) and its derivatives (1/3)(-2/3)... x^(1/3 - n).
        {"cbrt(x)",
         -3,
         {c3, c3 / (3 * -3.0L), c3 * (-2.0L / 9) / 9, c3 * (10.0L / 27) / -27,
          c3 * (-80.0L / 81) / 81, c3 * (880.0L / 243) / -243, c3 * (-12320.0L / 729) / 729}},
        {"x^(1/3)", -3, {c3, c3 / (3 * -3.0L), c3 * (-2.0L / 9) / 9}},
        {"x^(2/3)", -8, {4, -1.0L / 3, -1.0L / 72}},
        {"pow(x, -1/3)", -8, {-0.5L, -1.0L / 48, -1.0L / 288}},
        {"log2(x)", 2, {1, 1 / (2 * ln2), -1 / (4 * ln2), 2 / (8 * ln2)}},
        {"log10(x)", 10, {1, 1 / (10 * std::log(10.0L)), -1 / (100 * std::log(10.0L))}},
        {"log1p(x)", 1, {ln2, 0.5L, -0.25L, 0.25L, -0.375L, 0.75L, -1.875L}},
        {"expm1(x)", 1e-10, {std::expm1(1e-10L), std::exp(1e-10L), std::exp(1e-10L)}},
        {"asinh(x)", 0, {0, 1, 0, -1, 0, 9, 0}},
        {"atanh(x)", 0, {0, 1, 0, 2, 0, 24, 0}},
        {"asin(x)", 0, {0, 1, 0, 1, 0, 9, 0}},
        {"acos(x)", 0, {pi / 2, -1, 0, -1, 0, -9, 0}},
        {"acosh(x)", 2, {std::acosh(2.0L), 1 / std::sqrt(3.0L), -2 / (3 * std::sqrt(3.0L))}},
        // psi(1) = -gamma, psi^(m)(1) = (-1)^(m+1) m! zeta(m+1).
        {"lgamma(x)",
         1,
         {0, -kEuler, pi * pi / 6, -2 * kZeta3, pi * pi * pi * pi / 15, -24 * kZeta5,
          120 * std::pow(pi, 6.0L) / 945}},
        // psi(1/2) = -gamma - 2 ln 2, psi'(1/2) = pi^2 / 2, psi''(1/2) = -14 zeta(3).
        {"lgamma(x)", 0.5, {std::log(std::sqrt(pi)), -kEuler - 2 * ln2, pi * pi / 2, -14 * kZeta3}},
        // Gamma(1) = 1, Gamma'(1) = -gamma, Gamma''(1) = gamma^2 + pi^2/6.
        {"gamma(x)", 1, {1, -kEuler, kEuler * kEuler + pi * pi / 6}},
        {"hypot(x, 3)", 4, {5, 0.8L, 9.0L / 125, -108.0L / 3125}},
        {"min(x, 2)", 1, {1, 1, 0, 0, 0, 0, 0}},
        {"max(x^2, 0)", 0, {0, 0, 2, 0, 0, 0, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function + " at " + std::to_string(row.x));
        const int order = static_cast<int>(row.expected.size()) - 1;
        const auto exact = function(row.function).exactDerivatives(row.x, order);
        ASSERT_TRUE(exact.has_value());
        for (int k = 0; k <= order; ++k) {
            SCOPED_TRACE("order " + std::to_string(k));
            const long double want = row.expected[static_cast<std::size_t>(k)];
            // The closed forms carry some extended roundings of their own
            // (tanh's polynomials some cancellation).
            const long double tolerance = 256 * LDBL_EPSILON * std::max(1.0L, std::fabs(want));
            EXPECT_NEAR(static_cast<double>((*exact)[static_cast<std::size_t>(k)] - want), 0,
                        static_cast<double>(tolerance));
        }
    }
}

// Identities hold in every derivative to far beyond binary128's digits: a
// series of one function composed with its inverse, or a functional
// equation, is the identity's series.
TEST(ExpressionFunctions, IdentitiesHoldToSixtyDigits)
{
    const struct
    {
        const char *zero; // an expression that is 0 near x
        double x;
    } rows[] = {
        {"sin(asin(x)) - x", 0.3},
        {"cos(acos(x)) - x", -0.6},
        {"tan(atan(x)) - x", 3},
        {"sinh(asinh(x)) - x", -2},
        {"cosh(acosh(x)) - x", 1.5},
        {"tanh(atanh(x)) - x", 0.9},
        {"asin(x) + acos(x) - pi/2", 0.2},
        {"exp(log1p(x)) - 1 - x", 0.25},
        {"expm1(log(x)) - x + 1", 3},
        {"pow(2, log2(x)) - x", 5},
        {"10^log10(x) - x", 0.01},
        {"cbrt(x)^3 - x", -7},
        {"x^(1/3)*x^(2/3) - x", -5},
        {"x^(-2/3)*x^(5/3) - x", -2},
        {"erf(x) + erfc(x) - 1", 0.8},
        {"gamma(x+1) - x*gamma(x)", 2.5},
        {"gamma(x+1) - x*gamma(x)", -2.5},
        {"exp(lgamma(x)) - gamma(x)", 4.25},
        {"exp(lgamma(x)) + gamma(x)", -0.5}, // Gamma(-1/2) < 0
        {"lgamma(x+1) - lgamma(x) - log(x)", 30},
        {"lgamma(x) + lgamma(1-x) - log(pi/sin(pi*x))", 0.3},
        {"hypot(x, 2)^2 - x^2 - 4", -1},
        {"max(x, 1-x) - x", 2},
        {"min(x, sin(x)) - sin(x)", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.zero) + " at " + std::to_string(row.x));
        const auto exact = function(row.zero).exactDerivativesWide(row.x, 6);
        ASSERT_TRUE(exact.has_value());
        for (std::size_t k = 0; k < exact->size(); ++k) {
            SCOPED_TRACE("order " + std::to_string(k));
            EXPECT_LT(std::fabs(static_cast<double>((*exact)[k].hi)), 1E-55);
        }
    }
}

// Where a derivative does not exist, the reference names the first one
// missing; where f itself is not defined, it says so.
TEST(ExpressionFunctions, DerivativesMissWhereTheyDoNotExist)
{
    const std::string none;
    const struct
    {
        const char *function;
        double x;
        int order;
        std::string reason; // empty: all orders up to `order` exist
    } rows[] = {
        // Kinks: the first derivative in which the two sides differ.
        {"abs(x)", 0, 1, "f′ does not exist at x = 0"},
        {"abs(x-1)", 1, 2, "f′ does not exist at x = 1"},
        {"abs(sin(x))", 0, 1, "f′ does not exist at x = 0"},
        {"abs-cube", 0, 2, none},
        {"abs-cube", 0, 3, "f‴ does not exist at x = 0"},
        {"abs(x)^5", 0, 4, none},
        {"abs(x)^5", 0, 6, "f⁽⁵⁾ does not exist at x = 0"},
        {"abs(x)*x", 0, 2, "f″ does not exist at x = 0"},
        {"abs(x^2)", 0, 6, none},    // no kink: x^2 on both sides
        {"max(x^2, 0)", 0, 6, none}, // no switch
        {"min(x, 0)", 0, 1, "f′ does not exist at x = 0"},
        {"max(x, x^3)", 0, 1, "f′ does not exist at x = 0"},
        {"min(x, sin(x))", 0, 2, none}, // sin x - x = -x^3/6 + ...
        {"min(x, sin(x))", 0, 3, "f‴ does not exist at x = 0"},
        {"hypot(x, 0)", 0, 1, "f′ does not exist at x = 0"},
        {"hypot(x, 1)", 0, 6, none},
        // Branch points of roots: a value, no derivative.
        {"sqrt(x)", 0, 1, "f′ does not exist at x = 0"},
        {"cbrt(x)", 0, 1, "f′ does not exist at x = 0"},
        {"x^(1/3)", 0, 1, "f′ does not exist at x = 0"},
        {"x^(2/3)", 0, 1, "f′ does not exist at x = 0"},
        {"x^0.5", 0, 1, "f′ does not exist at x = 0"},
        {"asin(x)", 1, 1, "f′ does not exist at x = 1"},
        {"acos(x)", -1, 1, "f′ does not exist at x = -1"},
        {"acosh(x)", 1, 1, "f′ does not exist at x = 1"},
        {"sqrt(x)", 0, 0, none}, // the value exists
        // f not defined: poles, outside the domain, a negative base.
        {"x^(-1/3)", 0, 0, "f is not defined at x = 0"},
        {"1/x", 0, 1, "f is not defined at x = 0"},
        {"asin(x)", 1.5, 1, "f is not defined at x = 1.5"},
        {"acosh(x)", 0.5, 1, "f is not defined at x = 0.5"},
        {"atanh(x)", 1, 1, "f is not defined at x = 1"},
        {"log1p(x)", -1, 1, "f is not defined at x = -1"},
        {"log2(x)", 0, 1, "f is not defined at x = 0"},
        {"log10(x)", -1, 1, "f is not defined at x = -1"},
        {"gamma(x)", 0, 1, "f is not defined at x = 0"},
        {"gamma(x)", -2, 1, "f is not defined at x = -2"},
        {"lgamma(x)", -1, 1, "f is not defined at x = -1"},
        {"x^(1/2)", -4, 1, "f is not defined at x = -4"}, // an even denominator
        {"x^0.5", -4, 1, "f is not defined at x = -4"},
        {"(-8)^x", 1, 1, "f is not defined at x = 1"},
        // Refused: the series of lgamma would take a step per unit below 128.
        {"gamma(x)", -123456.5, 1,
         "too large for an exact reference: a gamma argument below -100000"},
        {"lgamma(x)", -1e15 - 0.5, 1,
         "too large for an exact reference: a gamma argument below -100000"},
        {"lgamma(x)", -99999.5, 1, none},
        // Control rows next to the faults.
        {"gamma(x)", -2.5, 6, none},
        {"lgamma(x)", -0.5, 6, none},
        {"abs(x)", 1e-300, 6, none},
        {"x^(1/3)", -8, 6, none},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " at " + std::to_string(row.x) + ", order " +
                     std::to_string(row.order));
        const auto exact = function(row.function).exactDerivativesOrReason(row.x, row.order);
        EXPECT_EQ(exact.hasValue(), row.reason.empty());
        if (!exact) {
            EXPECT_EQ(exact.error(), row.reason);
        }
    }
}

// Every consumer of the reference sees the missing derivative: the point
// fails with its reason in every precision and for every formula, instead
// of the derivative from one side.
TEST(ExpressionFunctions, AKinkFailsEveryPointOfItsX)
{
    for (const char *formula : {"forward", "backward", "central", "complex-step"})
        for (const PrecisionInfo &precision : precisions()) {
            SCOPED_TRACE(std::string(formula) + " in " + std::string(precision.name));
            const Experiment e{function("abs(x)"), formulaByName(formula, 1), precision.id, false};
            const Reference ref = reference(e, 0);
            EXPECT_TRUE(ref.failed);
            EXPECT_EQ(ref.reason, "f′ does not exist at x = 0");
            for (double h : {1E-16, 1E-8, 1E-3})
                EXPECT_TRUE(pointError(e, ref, h).failed) << h;
            EXPECT_FALSE(pointError(e, 0.25, 1E-3).failed);
        }
}

// The values in the precisions: the complex step and the central difference
// of each function come close to the exact derivative in binary64 and
// binary128, so each arithmetic computes the function it names.
TEST(ExpressionFunctions, PrecisionsComputeTheNamedFunctions)
{
    const struct
    {
        const char *function;
        double x;
        bool complexStep; // the function has a complex form
    } rows[] = {
        {"atan(x)", 0.5, true},    {"asin(x)", 0.4, true},     {"acos(x)", -0.3, true},
        {"sinh(x)", 1.2, true},    {"cosh(x)", -0.8, true},    {"tanh(x)", 0.6, true},
        {"asinh(x)", -1.7, true},  {"acosh(x)", 2.5, true},    {"atanh(x)", 0.45, true},
        {"expm1(x)", 1e-3, true},  {"log1p(x)", 0.02, true},   {"log2(x)", 3, true},
        {"log10(x)", 7, true},     {"cbrt(x)", -6, true},      {"x^(2/3)", -6, true},
        {"x^(-1/3)", -6, true},    {"pow(x, 2.5)", 1.5, true}, {"hypot(x, 2)", -1.5, true},
        {"erf(x)", 0.3, false},    {"erfc(x)", 0.3, false},    {"gamma(x)", 2.3, false},
        {"lgamma(x)", 4.1, false}, {"min(x, 2)", 1, false},    {"max(x, 0)", 1, false},
        {"atan", 0.5, true},       {"sqrt", 1, true},          {"exp-4x", 1, true},
        {"x2-ln", 1, true},        {"inverse", 1, true},       {"exp-x2", 1, true},
    };
    for (const auto &row : rows)
        for (Precision precision : {Precision::Binary64, Precision::X87, Precision::Binary128}) {
            const double eps = precisionInfo(precision).eps;
            SCOPED_TRACE(std::string(row.function) + " in " +
                         std::string(precisionInfo(precision).name));
            const TestFunction f = function(row.function);
            const Experiment central{f, formulaByName("central", 1), precision, true};
            // The central difference's error is about eps^(2/3) at h = eps^(1/3).
            const PointError c = pointError(central, row.x, std::cbrt(eps));
            EXPECT_FALSE(c.failed);
            EXPECT_LT(c.error, 100 * std::pow(eps, 2.0 / 3));
            const Experiment step{f, formulaByName("complex-step", 1), precision, true};
            const PointError s = pointError(step, row.x, 1E-30);
            EXPECT_EQ(s.failed, !row.complexStep);
            EXPECT_EQ(f.complexStepProblem().has_value(), !row.complexStep);
            if (row.complexStep) {
                EXPECT_LT(s.error, 16 * eps);
            }
        }
}

TEST(ExpressionFunctions, ComplexStepRefusalsNameTheFunction)
{
    const struct
    {
        const char *function;
        const char *reason;
    } rows[] = {
        {"erf(x)", "the complex step needs a complex erf, which is not available"},
        {"sin(x) + erfc(x)", "the complex step needs a complex erfc, which is not available"},
        {"gamma(x)*lgamma(x)", "the complex step needs a complex gamma, which is not available"},
        {"max(x, 0) + min(x, 1)", "the complex step needs a complex max, which is not available"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        EXPECT_EQ(function(row.function).complexStepProblem().value_or(""), row.reason);
        // The engine fails the complex step's points with that reason; the
        // other formulas compute.
        const Experiment step{function(row.function), formulaByName("complex-step", 1),
                              Precision::Binary64, false};
        const Reference ref = reference(step, 0.5);
        EXPECT_TRUE(ref.failed);
        EXPECT_EQ(ref.reason, row.reason);
        EXPECT_TRUE(pointError(step, 0.5, 1E-3).failed);
        EXPECT_FALSE(reference({function(row.function), formulaByName("central", 1),
                                Precision::Binary64, false},
                               0.5)
                         .failed);
    }
}

// A classic row's compiled values are those of its expression, to the last
// bit, at the papers' points (x = 1, atan at x = 1/2).
TEST(ExpressionFunctions, ClassicRowsComputeTheirExpressions)
{
    const struct
    {
        const char *row;
        double x;
    } rows[] = {{"atan", 0.5}, {"sqrt", 1},    {"exp-4x", 1},
                {"x2-ln", 1},  {"inverse", 1}, {"exp-x2", 1}};
    for (const auto &row : rows)
        for (const PrecisionInfo &precision : precisions())
            for (const char *formula : {"forward", "central", "complex-step"}) {
                SCOPED_TRACE(std::string(row.row) + " " + formula + " in " +
                             std::string(precision.name));
                const TestFunction named = function(row.row);
                std::string expression;
                for (const FunctionRow &r : functions())
                    if (r.name == row.row)
                        expression = r.expression;
                ASSERT_FALSE(expression.empty());
                const TestFunction typed = function(expression);
                const Formula *f = formulaByName(formula, 1);
                for (double h : {1E-2, 1E-6, 1E-10}) {
                    const PointError a = pointError({named, f, precision.id, false}, row.x, h);
                    const PointError b = pointError({typed, f, precision.id, false}, row.x, h);
                    EXPECT_EQ(a.failed, b.failed);
                    EXPECT_EQ(a.D, b.D) << h;
                    EXPECT_EQ(a.error, b.error) << h;
                }
            }
}

TEST(ExpressionFunctions, CallsReadTheirArguments)
{
    const struct
    {
        const char *text;
        const char *message; // empty: compiles
    } rows[] = {
        {"pow(x, 2) + hypot(x, 1) + min(x, 1) + max(1, x)", ""},
        {"pow(x)", "Missing ',' at position 6"},
        {"min(x, 1, 2)", "Missing ')' at position 9"},
        {"atan x", "Missing '(' after 'atan' at position 6"},
        {"sin(x, 1)", "Missing ')' at position 6"},
        {"hypot(,x)", "Unexpected ',' at position 7"},
        {"x, 1", "Unexpected ',' at position 2"},
        {"arctan(x)", "Unknown name 'arctan' at position 1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        const Expected<Tape, ParseError> tape = compileExpression(row.text);
        EXPECT_EQ(tape ? std::string() : tape.error().message, row.message);
    }
    // Every name of the table is read as a call with its arguments.
    for (const FunctionName &name : functionNames()) {
        SCOPED_TRACE(std::string(name.name));
        std::string call = std::string(name.name) + "(x";
        for (int k = 1; k < name.arguments; ++k)
            call += ", 2";
        EXPECT_TRUE(compileExpression(call + ")")) << call;
    }
}

// Values of the real powers with an odd denominator, in each precision:
// the sign of a negative base's power follows the numerator.
TEST(ExpressionFunctions, OddRootsOfNegativeBasesAreReal)
{
    const struct
    {
        const char *function;
        double x;
        double derivative;
    } rows[] = {
        {"x^(1/3)", -8, 1.0 / 12},     {"x^(2/3)", -8, -1.0 / 3}, {"x^(-1/3)", -8, -1.0 / 48},
        {"-x^(1/3)", -27, -1.0 / 27},  {"x^(3/9)", -8, 1.0 / 12}, {"x^(1/5)", -32, 1.0 / 80},
        {"(x-1)^(1/3)", -7, 1.0 / 12},
    };
    for (const auto &row : rows)
        for (const PrecisionInfo &precision : precisions()) {
            // binary16's round-off at this h is larger than the bound.
            if (precision.id == Precision::Binary16)
                continue;
            SCOPED_TRACE(std::string(row.function) + " in " + std::string(precision.name));
            const TestFunction f = function(row.function);
            const Reference ref =
                reference({f, formulaByName("central", 1), precision.id, false}, row.x);
            ASSERT_FALSE(ref.failed);
            EXPECT_NEAR(static_cast<double>(ref.g.hi), row.derivative, 1E-16);
            const PointError c =
                pointError({f, formulaByName("central", 1), precision.id, true}, row.x, 1E-2);
            EXPECT_FALSE(c.failed);
            EXPECT_LT(c.error, 1E-3);
        }
}
} // namespace
