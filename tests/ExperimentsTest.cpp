#include <gtest/gtest.h>

#include "experiments/Quad.h"
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "compute/DifferenceRun.h"
#include "compute/MainWindowSine.h"
#include "experiments/Experiment.h"
#include "platform/Exceptions.h"

namespace {
std::uint64_t doubleBits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TestFunction function(const char *text)
{
    const Expected<TestFunction, ParseError> parsed = TestFunction::parse(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

Experiment experiment(const char *f, const char *formula, int derivative, Precision precision)
{
    const Formula *row = formulaByName(formula, derivative);
    EXPECT_NE(row, nullptr) << formula;
    return {function(f), row, precision, false};
}

// ---------------------------------------------------------------------------
// Exact derivatives by automatic differentiation against closed forms.

struct DerivativeCase
{
    const char *function;
    double x;
    // f, f', f'', ... in closed form, in extended arithmetic.
    std::vector<long double> expected;
};

std::vector<DerivativeCase> derivativeCases()
{
    // The derivatives are taken at the Doubles 1.3, 0.7 and 0.3.
    const long double a = 1.3, b = 0.7, r = 0.3;
    const long double s = std::sin(a), c = std::cos(a);
    const long double e7 = std::exp(b);
    const long double t = std::tan(0.5L), sec2 = 1 + t * t;
    const long double ln2 = std::log(2.0L);
    const long double q = 1 + 25 * r * r; // runge at 0.3
    return {
        {"sin", 1.3, {s, c, -s, -c, s, c}},
        {"cos", 1.3, {c, -s, -c, s}},
        // (e^x x^2)^(k) = e^x (x^2 + 2k x + k(k-1))
        {"exp(x)*x^2",
         0.7,
         {e7 * b * b, e7 * (b * b + 2 * b), e7 * (b * b + 4 * b + 2), e7 * (b * b + 6 * b + 6)}},
        {"ln", 2, {ln2, 0.5L, -0.25L, 0.25L, -0.375L}},
        {"runge", 0.3, {1 / q, -50 * r / (q * q), (3750 * r * r - 50) / (q * q * q)}},
        // |x|^3 = -x^3 left of 0; at 0 f' and f'' exist (f''' does not:
        // ExactDerivatives.MissWhereTheyDoNotExist).
        {"abs-cube", -0.5, {0.125L, -0.75L, 3, -6, 0}},
        {"abs-cube", 0, {0, 0, 0}},
        {"cube", 0, {0, 0, 0, 6, 0}},
        {"sqrt(x)", 4, {2, 0.25L, -1.0L / 32, 3.0L / 256}},
        {"tan(x)", 0.5, {t, sec2, 2 * t * sec2}},
        {"x^-2", 1.5, {1 / 2.25L, -2 / 3.375L, 6 / 5.0625L}},
        {"x^(1+2)", -2, {-8, 12, -12, 6}}, // a computed whole exponent, negative base
        {"2^x", 1, {2, 2 * ln2, 2 * ln2 * ln2}},
        {"abs(x-3)*exp(-x)", 1, {2 * std::exp(-1.0L), -3 * std::exp(-1.0L)}},
        {"noisy-sin", 1.3, {s, c, -s}},
    };
}

TEST(ExperimentFunctions, DerivativesMatchClosedForms)
{
    for (const DerivativeCase &row : derivativeCases()) {
        SCOPED_TRACE(std::string(row.function) + " at " + std::to_string(row.x));
        const int order = static_cast<int>(row.expected.size()) - 1;
        const auto exact = function(row.function).exactDerivatives(row.x, order);
        ASSERT_TRUE(exact.has_value());
        ASSERT_EQ(exact->size(), row.expected.size());
        for (std::size_t k = 0; k < row.expected.size(); ++k) {
            SCOPED_TRACE("order " + std::to_string(k));
            // The closed forms carry a few extended roundings of their own.
            const long double tolerance =
                8 * LDBL_EPSILON * std::max(1.0L, std::fabs(row.expected[k]));
            EXPECT_NEAR(static_cast<double>((*exact)[k] - row.expected[k]), 0,
                        static_cast<double>(tolerance));
        }
    }
}

// The wide form carries far more than extended's digits: e and 1/3 to the
// last bit of binary128, and the remainder below it.
TEST(ExperimentFunctions, WideDerivativesHoldBinary128Digits)
{
    const auto exp1 = function("exp").exactDerivativesWide(1, 2);
    ASSERT_TRUE(exp1.has_value());
    const __float128 e =
        strtoflt128("2.71828182845904523536028747135266249775724709369995957", nullptr);
    for (const ExactValue &value : *exp1) {
        EXPECT_TRUE(value.hi == e);
        EXPECT_TRUE(fabsq(value.lo) <= fabsq(e) * ldexpq(1, -113));
        EXPECT_NE(value.lo, 0); // e is not a binary128 number
    }
    const auto third = function("1/x").exactDerivativesWide(3, 0);
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE((*third)[0].hi == 1 / static_cast<__float128>(3));
}

TEST(ExperimentFunctions, DerivativesFailOutsideTheDomain)
{
    const struct
    {
        const char *function;
        double x;
    } rows[] = {
        {"ln", 0},   {"ln", -1},      {"sqrt(x)", -1},      {"sqrt(x)", 0}, {"1/x", 0},
        {"x^-1", 0}, {"log(x-1)", 1}, {"exp(exp(x))", 800}, {"tan(x)", 0},  {"(-8)^x", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " at " + std::to_string(row.x));
        // (-8)^x has no real derivative; tan at 0 is fine (the control row).
        const bool defined = std::string(row.function) == "tan(x)";
        EXPECT_EQ(function(row.function).exactDerivatives(row.x, 2).has_value(), defined);
    }
}

// ---------------------------------------------------------------------------
// Expressions: what they mean and what a bad one says.

TEST(ExperimentFunctions, ExpressionsReadAsWritten)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    const struct
    {
        const char *text;
        double x;
        long double value;
    } rows[] = {
        {"-x^2", 3, -9},              // unary minus below ^
        {"2^3^2", 0, 512},            // ^ groups to the right
        {"x^-2", 2, 0.25L},           // a signed exponent
        {"1-2-3", 0, -4},             // - groups to the left
        {"8/4/2", 0, 1},              // / groups to the left
        {"2+3*x", 4, 14},             // * before +
        {"(2+3)*x", 4, 20},           // parentheses
        {" .5 + 1e-3*x ", 2, 0.502L}, // blanks, a leading point, an exponent
        {"2.5E+2", 0, 250},
        {"pi", 0, pi},
        {"e^x", 1, std::exp(1.0L)},
        {"sqrt(abs(-x))", 9, 3},
        {"--x", 5, 5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        const auto value = function(row.text).exactDerivatives(row.x, 0);
        ASSERT_TRUE(value.has_value());
        EXPECT_NEAR(static_cast<double>((*value)[0] - row.value), 0,
                    static_cast<double>(4 * LDBL_EPSILON * std::fabs(row.value)));
    }
}

TEST(ExperimentFunctions, BadExpressionsNameThePosition)
{
    const struct
    {
        const char *text;
        const char *message;
        int position;
    } rows[] = {
        {"sinn(x)", "Unknown name 'sinn' at position 1", 1},
        {"x+y", "Unknown name 'y' at position 3", 3},
        {"sin(x+1", "Missing ')' at position 8", 8},
        {" sin(x", "Missing ')' at position 7", 7}, // positions count the blanks typed
        {"(x", "Missing ')' at position 3", 3},
        {"sin x", "Missing '(' after 'sin' at position 5", 5},
        {"2**x", "Unexpected '*' at position 3", 3},
        {"x)", "Unexpected ')' at position 2", 2},
        {"2x", "Unexpected 'x' at position 2", 2}, // no implied product
        {"1.2.3", "Unexpected '.3' at position 4", 4},
        {"x+", "Missing operand at position 3", 3},
        {"x # 2", "Unexpected character '#' at position 3", 3},
        {"é*x", "Unexpected character U+00E9 at position 1", 1},
        {"x*é", "Unexpected character U+00E9 at position 3", 3},
        {"", "Empty expression", 1},
        {"   ", "Empty expression", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        const Expected<TestFunction, ParseError> parsed = TestFunction::parse(row.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, row.message);
        EXPECT_EQ(parsed.error().position, row.position);
    }
}

TEST(ExperimentFunctions, NamesBeforeExpressions)
{
    for (const FunctionRow &row : functions()) {
        SCOPED_TRACE(std::string(row.name));
        const TestFunction f = function(std::string(row.name).c_str());
        EXPECT_EQ(f.name(), row.name);
        EXPECT_EQ(f.caption(), row.caption);
    }
    const TestFunction typed = function("  exp(x)*x^2 ");
    EXPECT_EQ(typed.name(), "exp(x)*x^2");
    EXPECT_EQ(typed.caption(), "exp(x)*x^2");
    EXPECT_FALSE(typed.isMainWindowSine());
    EXPECT_TRUE(function("sin").isMainWindowSine());
    EXPECT_FALSE(function("sin(x)").isMainWindowSine());
}

// ---------------------------------------------------------------------------
// Formulas: the stencils are what their names say.

TEST(ExperimentFormulas, StencilsHaveTheirOrderAndTruncationConstant)
{
    const struct
    {
        const char *name;
        int derivative;
        int order;
        double constant; // textbook leading error constant
    } rows[] = {
        {"forward", 1, 1, 1.0 / 2},       {"backward", 1, 1, 1.0 / 2},
        {"central", 1, 2, 1.0 / 6},       {"five-point", 1, 4, 1.0 / 30},
        {"seven-point", 1, 6, 1.0 / 140}, {"richardson", 1, 4, 1.0 / 480},
        {"complex-step", 1, 2, 1.0 / 6},  {"three-point", 2, 2, 1.0 / 12},
        {"five-point", 2, 4, 1.0 / 90},   {"forward", 2, 1, 1.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " for f^(" + std::to_string(row.derivative) + ")");
        const Formula *formula = formulaByName(row.name, row.derivative);
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->order, row.order);
        EXPECT_NEAR(formula->truncationConstant, row.constant, 1E-15);
        if (formula->kind == FormulaKind::ComplexStep)
            continue;
        // The moments sum w_i k_i^j / j! vanish below p + d except the d-th,
        // which is 1: the stencil is exact for polynomials of degree < p + d.
        double factorial = 1;
        for (int j = 0; j < row.order + row.derivative; ++j) {
            if (j > 0)
                factorial *= j;
            double moment = 0;
            for (const StencilPoint &point : formula->stencil)
                moment += point.weight * std::pow(point.offset, j);
            EXPECT_NEAR(moment / factorial, j == row.derivative ? 1 : 0, 1E-14) << "moment " << j;
        }
    }
    EXPECT_EQ(formulaByName("seven-point", 2), nullptr);
    EXPECT_EQ(formulaByName("three-point", 1), nullptr);
}

// The ids that code names are the places of their rows; every row's id is
// its place.
TEST(ExperimentFormulas, NamedIdsAreTheirRowsPlaces)
{
    const struct
    {
        FormulaId id;
        const char *name;
        int derivative;
    } rows[] = {
        {FormulaId::Forward, "forward", 1},          {FormulaId::Backward, "backward", 1},
        {FormulaId::Central, "central", 1},          {FormulaId::FivePoint, "five-point", 1},
        {FormulaId::SevenPoint, "seven-point", 1},   {FormulaId::Richardson, "richardson", 1},
        {FormulaId::ComplexStep, "complex-step", 1}, {FormulaId::ThreePoint2, "three-point", 2},
        {FormulaId::FivePoint2, "five-point", 2},    {FormulaId::Forward2, "forward", 2},
    };
    const auto all = formulas();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LT(std::size_t(row.id), all.size());
        EXPECT_EQ(all[std::size_t(row.id)].name, row.name);
        EXPECT_EQ(all[std::size_t(row.id)].derivative, row.derivative);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].id, FormulaId(i)) << all[i].name;
}

// A new stencil formula is its row alone: the quotient gives the stencil,
// the models and the arithmetic. (f(2) - f(-2)) / (4*h) of x^3 at x = 1 with
// h = 1/16 is 3 + 4 h^2 = 3.015625 exactly in binary64: every operation is
// exact there.
TEST(ExperimentFormulas, ANewStencilFormulaIsOneRow)
{
    const Formula wide = compileFormula(
        {"wide-central", "wide central (f(x+2h)-f(x-2h))/4h", 1, 2, "(f(2) - f(-2)) / (4*h)"},
        FormulaId(99));
    ASSERT_EQ(wide.stencil.size(), 2u);
    EXPECT_EQ(wide.stencil[0].offset, -2);
    EXPECT_EQ(wide.stencil[0].weight, -0.25);
    EXPECT_EQ(wide.stencil[1].offset, 2);
    EXPECT_EQ(wide.stencil[1].weight, 0.25);
    EXPECT_EQ(wide.absWeightSum, 0.5);
    EXPECT_NEAR(wide.truncationConstant, 2.0 / 3, 1E-15); // |w k^3| summed / 3!
    EXPECT_FALSE(wide.hasHalfSteps);

    const Experiment cube{function("cube"), &wide, Precision::Binary64, false};
    const PointError point = pointError(cube, 1, 0.0625);
    ASSERT_FALSE(point.failed);
    EXPECT_EQ(point.D, 3.015625);
    EXPECT_EQ(point.error, 0.015625);
    // Its models: T = 2/3 |f'''| = 4 for x^3, R = eps * (0.5 |f(1)| + 0.5 |1 f'(1)|)
    // (the values, the arguments x +- 2h), S = 2 eps * |w k| summed * |f'(1)|.
    const ModelTerms terms = models(cube, 1);
    EXPECT_NEAR(terms.truncationCoefficient, 4, 1E-14);
    EXPECT_EQ(terms.roundOffCoefficient, 0x1p-52);
    EXPECT_EQ(terms.stepRoundOffCoefficient, 6 * 0x1p-53);
}

// A quotient that is no stencil formula is refused when its row is read.
TEST(ExperimentFormulas, RowsThatAreNoStencilAreRefused)
{
    const struct
    {
        const char *quotient;
        int derivative;
    } rows[] = {
        {"(f(1) - f(-1)) / h*h", 1},       // h^0, not h^-1
        {"(f(1) - f(-1)) / (2*h)", 2},     // h^-1 for f''
        {"f(1) - 2", 1},                   // a number added to a value
        {"f(1) * f(-1) / h", 1},           // not linear in the values
        {"(f(1) - f(-1) / (2*h)", 1},      // ')' missing
        {"(f(3/2) - f(-3/2)) / (3*h)", 1}, // only half steps
        {"(f(1) - f(1)) / h", 1},          // f(1) cancels
        {"(f(1) - f(-1)) / (2*h) x", 1},   // text after the end
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.quotient);
        EXPECT_THROW(compileFormula({"bad", "bad", row.derivative, 1, row.quotient}, FormulaId(99)),
                     std::invalid_argument);
    }
}

TEST(ExperimentPrecisions, NamesAndUnitRoundoffs)
{
    for (const PrecisionInfo &row : precisions()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(precisionByName(row.name), row.id);
        EXPECT_EQ(&precisionInfo(row.id), &row);
        EXPECT_EQ(row.eps, std::ldexp(1.0, -row.significandBits));
    }
    EXPECT_EQ(precisionInfo(Precision::Binary64).significandBits, DBL_MANT_DIG);
    EXPECT_EQ(precisionInfo(Precision::Extended).significandBits, LDBL_MANT_DIG);
    EXPECT_EQ(precisionInfo(Precision::Binary128).significandBits, FLT128_MANT_DIG);
    EXPECT_FALSE(precisionByName("binary80").has_value());
}

// ---------------------------------------------------------------------------
// The engine's point errors.

// One grid point of the window's run at X = x (Dx = -0 keeps X0 = x to the
// bit, negative zero included), the values not stored left NaN.
struct OnePointRun
{
    double X0 = 0;
    double Dx = -0.0;
    double H = 0;
    double X = 0;
    double D1 = std::numeric_limits<double>::quiet_NaN();
    double D2 = std::numeric_limits<double>::quiet_NaN();
    double Diff1[1] = {std::numeric_limits<double>::quiet_NaN()};
    double Diff2[1] = {std::numeric_limits<double>::quiet_NaN()};
};

// sin in x87 is the main window: central and three-point give its D1, D2,
// Diff1 and Diff2 to the bit, and fail where its run raises.
TEST(ExperimentEngine, MainWindowInstanceIsTheWindowsPoint)
{
    const double xs[] = {0, -0.0, 1, 4.96, 10, -3.7, 1E5, 0x1p-1000, 1E300, DBL_MAX, -DBL_MAX};
    const double hs[] = {1E-3, 1E-8, 1E-16, 0.5, 3, 1E-315, 1E-160, 1E308, DBL_MAX};
    const Experiment central = experiment("sin", "central", 1, Precision::X87);
    const Experiment threePoint = experiment("sin", "three-point", 2, Precision::X87);
    int faults = 0;
    for (double x : xs)
        for (double h : hs) {
            SCOPED_TRACE("x = " + std::to_string(x) + ", h = " + std::to_string(h));
            OnePointRun run;
            run.X0 = x;
            run.H = h;
            bool raised = false;
            try {
                differencePoint(run, 0);
            } catch (const EMathError &) {
                raised = true;
                ++faults;
            }
            const PointError d1 = pointError(central, x, h);
            const PointError d2 = pointError(threePoint, x, h);
            EXPECT_EQ(doubleBits(d1.x), doubleBits(x));
            EXPECT_EQ(doubleBits(d1.h), doubleBits(h));
            // The run stores D1 before D2 and both before the differences.
            EXPECT_EQ(d1.failed, std::isnan(run.D1));
            if (!d1.failed) {
                EXPECT_EQ(doubleBits(d1.D), doubleBits(run.D1));
            }
            if (!raised) {
                ASSERT_FALSE(d2.failed);
                EXPECT_EQ(doubleBits(d2.D), doubleBits(run.D2));
                EXPECT_EQ(doubleBits(d1.error), doubleBits(run.Diff1[0]));
                EXPECT_EQ(doubleBits(d2.error), doubleBits(run.Diff2[0]));
            } else if (!std::isnan(run.D1)) {
                EXPECT_TRUE(d2.failed); // D2 itself overflowed
            }
        }
    EXPECT_GT(faults, 0); // the table reaches the run's faults
}

// The complex step has no cancellation: at a tiny h it reaches the
// accuracy of the precision itself, where the central difference cannot.
TEST(ExperimentEngine, ComplexStepReachesThePrecisionsAccuracy)
{
    for (const PrecisionInfo &precision : precisions()) {
        for (const char *f : {"exp", "sin(x)*x^2", "runge", "ln"}) {
            SCOPED_TRACE(std::string(precision.name) + " " + f);
            // binary16 holds no h below 2^-24; 2^-12 leaves a truncation
            // error far below its accuracy.
            const double h = precision.id == Precision::Binary16 ? 0x1p-12 : 1E-30;
            Experiment e = experiment(f, "complex-step", 1, precision.id);
            e.relative = true;
            const PointError point = pointError(e, 0.75, h);
            ASSERT_FALSE(point.failed);
            // D rounded to the precision, from function values each within
            // an ulp: a few units of eps.
            EXPECT_LE(point.error, 4 * precision.eps);
            const Experiment c = experiment(f, "central", 1, precision.id);
            const PointError central = pointError(c, 0.75, h);
            EXPECT_TRUE(central.failed || central.error > 100 * precision.eps);
        }
    }
}

// A value rounded to p significant bits, to nearest with ties to even, on
// a grid no finer than 2^tiny (the smallest subnormal): an independent model
// of a precision's rounding.
long double roundToBits(long double v, int p, int tiny)
{
    if (v == 0)
        return v;
    int exponent = 0;
    std::frexp(v, &exponent);
    const int quantum = std::max(exponent - p, tiny);
    return std::ldexp(std::nearbyint(std::ldexp(v, -quantum)), quantum);
}

// Each operation is rounded to the precision: the engine's D equals the
// formula evaluated with every sum, difference, product and quotient
// rounded to the precision's working bits and every stored value to its
// storage bits (x87: extended operations, Double stores).
TEST(ExperimentEngine, EachOperationIsRoundedToThePrecision)
{
    const struct
    {
        Precision precision;
        int work, store, tiny;
        const char *function; // f(x) exact in extended for these precisions
    } precisions[] = {
        {Precision::Binary16, 11, 11, -24, "x*x"},  {Precision::Binary32, 24, 24, -149, "x*x"},
        {Precision::Binary64, 53, 53, -1074, "x"},  {Precision::X87, 64, 53, -1074, "x"},
        {Precision::Extended, 64, 64, -16445, "x"},
    };
    const double xs[] = {1, 0.3, 3.7, 1.0 / 3};
    const double hs[] = {0x1p-5, 0.01, 3 * 0x1p-11, 1E-3};
    for (const auto &row : precisions) {
        // x87 operations keep extended's exponent range.
        const int workTiny = row.work == 64 ? -16445 : row.tiny;
        const auto w = [&](long double v) { return roundToBits(v, row.work, workTiny); };
        const auto s = [&](long double v) { return roundToBits(v, row.store, row.tiny); };
        const bool square = std::string(row.function) == "x*x";
        const auto f = [&](long double point) { return s(square ? point * point : point); };
        for (double x0 : xs)
            for (double h0 : hs) {
                SCOPED_TRACE(std::string(precisionInfo(row.precision).name) +
                             " x = " + std::to_string(x0) + ", h = " + std::to_string(h0));
                const long double x = s(x0), h = s(h0);
                const long double fp = f(s(w(x + h))), fm = f(s(w(x - h))), f0 = f(x);
                const long double central = s(w(w(fp - fm) / w(2 * h)));
                const long double threePoint = s(w(w(fm + w(fp - w(2 * f0))) / w(h * h)));
                const PointError d1 =
                    pointError(experiment(row.function, "central", 1, row.precision), x0, h0);
                const PointError d2 =
                    pointError(experiment(row.function, "three-point", 2, row.precision), x0, h0);
                ASSERT_FALSE(d1.failed || d2.failed);
                EXPECT_EQ(d1.D, static_cast<double>(central));
                EXPECT_EQ(d2.D, static_cast<double>(threePoint));
            }
    }
}

// Where the formats must part: x + h that half precision cannot hold
// collapses onto x, and the point fails with that reason (a difference of
// one value); single precision keeps it.
TEST(ExperimentEngine, HalfPrecisionLosesWhatSingleKeeps)
{
    // 1 + 2^-12 is below half an ulp of 1 in binary16 (2^-10).
    const PointError half =
        pointError(experiment("x", "forward", 1, Precision::Binary16), 1, 0x1p-12);
    const PointError single =
        pointError(experiment("x", "forward", 1, Precision::Binary32), 1, 0x1p-12);
    ASSERT_TRUE(half.failed);
    EXPECT_EQ(half.reason, FailureReason::StepVanishes);
    ASSERT_FALSE(single.failed);
    EXPECT_EQ(single.D, 1);
    EXPECT_EQ(single.error, 0);
    // x itself is stored in the precision: pi in binary16 is 3.140625.
    EXPECT_EQ(half.x, 1);
    EXPECT_EQ(pointError(experiment("x", "forward", 1, Precision::Binary16), M_PI, 0.5).x,
              3.140625);
}

TEST(ExperimentEngine, FaultsAreReportedNotRaised)
{
    const struct
    {
        const char *function, *formula;
        int derivative;
        Precision precision;
        double x, h;
        bool failed;
    } rows[] = {
        {"ln", "central", 1, Precision::Binary64, -1, 1E-3, true},      // no derivative at x
        {"ln", "central", 1, Precision::Binary64, 1E-3, 1E-2, true},    // x - h <= 0
        {"ln", "central", 1, Precision::Binary64, 1E-3, 1E-4, false},   // control
        {"ln", "complex-step", 1, Precision::Binary64, 0, 1E-20, true}, // ln 0
        {"exp", "central", 1, Precision::Binary16, 1, 1E-9, true},      // h rounds to 0
        {"exp", "central", 1, Precision::Binary16, 1E5, 1, true},       // x beyond 65504
        {"exp", "central", 1, Precision::Binary16, 12, 1, true},        // e^13 beyond 65504
        {"exp", "central", 1, Precision::Binary128, 750, 1, false},     // D beyond Double only
        {"exp", "central", 1, Precision::Binary128, 11400, 1, true},    // e^11401 beyond binary128
        {"exp", "central", 1, Precision::Binary64, 709, 1, true},       // e^710 overflows
        {"1/x", "central", 1, Precision::Binary64, 1, 1, true},         // 1/0 at x - h
        {"1/x", "complex-step", 1, Precision::Binary64, 1, 1E-20, false},
        {"sqrt(x)", "forward", 2, Precision::Extended, 0, 1E-3, true}, // no f'' at 0
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + row.formula + " in " +
                     std::string(precisionInfo(row.precision).name) +
                     " at x = " + std::to_string(row.x) + ", h = " + std::to_string(row.h));
        const PointError point = pointError(
            experiment(row.function, row.formula, row.derivative, row.precision), row.x, row.h);
        EXPECT_EQ(point.failed, row.failed);
        if (point.failed) {
            EXPECT_EQ(point.error, 0);
        }
    }
    // A relative error against g = 0 means nothing: cube' at 0.
    Experiment relative = experiment("cube", "central", 1, Precision::Binary64);
    relative.relative = true;
    EXPECT_TRUE(pointError(relative, 0, 1E-3).failed);
}

TEST(ExperimentEngine, RelativeErrorIsDividedByTheDerivative)
{
    for (const PrecisionInfo &precision : precisions()) {
        SCOPED_TRACE(std::string(precision.name));
        Experiment e = experiment("exp", "five-point", 1, precision.id);
        const PointError absolute = pointError(e, 2, 0.01);
        e.relative = true;
        const PointError relative = pointError(e, 2, 0.01);
        ASSERT_FALSE(absolute.failed || relative.failed);
        EXPECT_EQ(absolute.D, relative.D);
        EXPECT_NEAR(relative.error, absolute.error / std::exp(2.0), 1E-12 * relative.error);
    }
}

// noisy-sin repeats exactly, differs from sin by at most 1E-10 per value,
// and its noise has no imaginary part for the complex step to see.
TEST(ExperimentEngine, NoisySineIsReproducibleNoise)
{
    const double hs[] = {1E-2, 1E-4, 1E-6, 1E-8};
    for (Precision precision : {Precision::Binary64, Precision::Extended, Precision::Binary128}) {
        SCOPED_TRACE(std::string(precisionInfo(precision).name));
        const Experiment noisy = experiment("noisy-sin", "central", 1, precision);
        const Experiment clean = experiment("sin(x)", "central", 1, precision);
        bool differs = false;
        for (double h : hs) {
            const PointError a = pointError(noisy, 0.5, h), b = pointError(noisy, 0.5, h);
            const PointError c = pointError(clean, 0.5, h);
            EXPECT_EQ(doubleBits(a.D), doubleBits(b.D));
            EXPECT_LE(wideAbs(a.D - c.D), 1E-10 / h * (1 + 1E-6));
            differs = differs || a.D != c.D;
        }
        EXPECT_TRUE(differs);
        EXPECT_EQ(pointError(experiment("noisy-sin", "complex-step", 1, precision), 0.5, 1E-20).D,
                  pointError(experiment("sin(x)", "complex-step", 1, precision), 0.5, 1E-20).D);
    }
}

// The models: the window's classic curves for sin in x87, h* where the sum
// is least, and no round-off floor for the complex step.
TEST(ExperimentEngine, ModelsMatchTheClassicCurvesAndTheirOptimum)
{
    const Experiment central = experiment("sin", "central", 1, Precision::X87);
    const Experiment threePoint = experiment("sin", "three-point", 2, Precision::X87);
    for (double x : {0.3, 1.0, 4.96}) {
        const ModelTerms m1 = models(central, x), m2 = models(threePoint, x);
        for (double h : {1E-8, 1E-4, 0.1}) {
            SCOPED_TRACE("x = " + std::to_string(x) + ", h = " + std::to_string(h));
            // h^2/6 |cos x|, eps (|sin x| + |x cos x|) / h + 2 eps |cos x|,
            // h^2/12 |sin x|, eps (4 |sin x| + 2 |x cos x|) / h^2 + 4 eps |cos x| / h
            // with the window's own sine and cosine: the values' rounding, the
            // arguments' at x and the part of both that grows with h.
            const double c = std::fabs(CosMod2Pi(x)), s = std::fabs(SinMod2Pi(x));
            const double eps = 0x1p-53;
            const double truncation1 = h * h / 6 * c;
            const double roundOff1 = eps * (s + x * c) / h + 2 * eps * c;
            const double truncation2 = h * h / 12 * s;
            const double roundOff2 = eps * (4 * s + 2 * x * c) / (h * h) + 4 * eps * c / h;
            EXPECT_NEAR(m1.truncation(h), truncation1, 1E-14 * truncation1);
            EXPECT_NEAR(m1.roundOff(h), roundOff1, 1E-14 * roundOff1);
            EXPECT_NEAR(m2.truncation(h), truncation2, 1E-14 * truncation2);
            EXPECT_NEAR(m2.roundOff(h), roundOff2, 1E-14 * roundOff2);
        }
    }
    for (const Formula &formula : formulas())
        for (const PrecisionInfo &precision : precisions()) {
            SCOPED_TRACE(std::string(formula.name) + " in " + std::string(precision.name));
            const ModelTerms m = models({function("exp"), &formula, precision.id, false}, 0.5);
            ASSERT_FALSE(m.failed);
            EXPECT_EQ(m.p, formula.order);
            EXPECT_EQ(m.d, formula.derivative);
            if (formula.kind == FormulaKind::ComplexStep) {
                EXPECT_FALSE(m.hasRoundOff);
                EXPECT_EQ(m.roundOff(1E-10), 0);
                EXPECT_GT(m.floorError, 0);
                EXPECT_FALSE(m.optimumH().has_value());
                continue;
            }
            const double h = *m.optimumH();
            const double best = *m.optimumError();
            EXPECT_NEAR(best, m.truncation(h) + m.roundOff(h), 1E-15 * best);
            EXPECT_LT(best, m.truncation(h * 1.05) + m.roundOff(h * 1.05));
            EXPECT_LT(best, m.truncation(h / 1.05) + m.roundOff(h / 1.05));
        }
}
} // namespace
