// Typed stencils: exact weights against textbook tables, order and
// truncation constant against the formula rows, the canonical quotient,
// the formula as the engine runs it, measured slopes, and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "experiments/Experiment.h"
#include "experiments/Stencil.h"

namespace {

std::vector<Rational> offsets(const char *text)
{
    const auto parsed = parseStencilOffsets(text);
    EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error());
    return parsed ? *parsed : std::vector<Rational>{};
}

StencilWeights weights(const char *text, int derivative)
{
    const auto s = stencilWeights(offsets(text), derivative);
    EXPECT_TRUE(s) << text << " d=" << derivative << ": " << (s ? "" : s.error());
    return s ? *s : StencilWeights{};
}

std::vector<std::string> texts(const std::vector<Rational> &values)
{
    std::vector<std::string> out;
    for (const Rational &v : values)
        out.push_back(v.text());
    return out;
}

TestFunction function(const char *text)
{
    const auto parsed = TestFunction::parse(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

// Weights as the tables of finite differences print them (Fornberg 1988,
// Table 1 and 3, and the staggered ones of half steps), with the order
// and the constant of the leading error term.
TEST(StencilWeights, TextbookStencils)
{
    struct Row
    {
        const char *offsets;
        int d;
        std::vector<std::string> weights;
        int order;
        const char *constant;
    };
    const Row rows[] = {
        // forward
        {"0,1", 1, {"-1", "1"}, 1, "1/2"},
        {"0,1,2", 1, {"-3/2", "2", "-1/2"}, 2, "1/3"},
        {"0,1,2,3", 1, {"-11/6", "3", "-3/2", "1/3"}, 3, "1/4"},
        {"0,1,2,3,4", 1, {"-25/12", "4", "-3", "4/3", "-1/4"}, 4, "1/5"},
        {"0,1,2", 2, {"1", "-2", "1"}, 1, "1"},
        {"0,1,2,3", 2, {"2", "-5", "4", "-1"}, 2, "11/12"},
        {"0,1,2,3", 3, {"-1", "3", "-3", "1"}, 1, "3/2"},
        {"0,1,2,3,4", 4, {"1", "-4", "6", "-4", "1"}, 1, "2"},
        // backward
        {"-1,0", 1, {"-1", "1"}, 1, "1/2"},
        {"-2,-1,0", 1, {"1/2", "-2", "3/2"}, 2, "1/3"},
        // central; the weight 0 at x is kept
        {"-1,0,1", 1, {"-1/2", "0", "1/2"}, 2, "1/6"},
        {"-2,-1,0,1,2", 1, {"1/12", "-2/3", "0", "2/3", "-1/12"}, 4, "1/30"},
        {"-3,-2,-1,0,1,2,3", 1, {"-1/60", "3/20", "-3/4", "0", "3/4", "-3/20", "1/60"}, 6, "1/140"},
        {"-4,-3,-2,-1,0,1,2,3,4",
         1,
         {"1/280", "-4/105", "1/5", "-4/5", "0", "4/5", "-1/5", "4/105", "-1/280"},
         8,
         "1/630"},
        {"-1,0,1", 2, {"1", "-2", "1"}, 2, "1/12"},
        {"-2,-1,0,1,2", 2, {"-1/12", "4/3", "-5/2", "4/3", "-1/12"}, 4, "1/90"},
        {"-3,-2,-1,0,1,2,3",
         2,
         {"1/90", "-3/20", "3/2", "-49/18", "3/2", "-3/20", "1/90"},
         6,
         "1/560"},
        {"-2,-1,0,1,2", 3, {"-1/2", "1", "0", "-1", "1/2"}, 2, "1/4"},
        {"-3,-2,-1,0,1,2,3", 3, {"1/8", "-1", "13/8", "0", "-13/8", "1", "-1/8"}, 4, "7/120"},
        {"-2,-1,0,1,2", 4, {"1", "-4", "6", "-4", "1"}, 2, "1/6"},
        {"-3,-2,-1,0,1,2,3", 4, {"-1/6", "2", "-13/2", "28/3", "-13/2", "2", "-1/6"}, 4, "7/240"},
        // half steps, typed in either way and in any order
        {"-1/2,1/2", 1, {"-1", "1"}, 2, "1/24"},
        {"1.5,-0.5,0.5,-1.5", 1, {"1/24", "-9/8", "9/8", "-1/24"}, 4, "3/640"},
        {"-3/2,-1/2,1/2,3/2", 2, {"1/2", "-1/2", "-1/2", "1/2"}, 2, "5/24"},
        {"0,1/2,1", 1, {"-3", "4", "-1"}, 2, "1/12"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.offsets) + " d=" + std::to_string(row.d));
        const StencilWeights s = weights(row.offsets, row.d);
        EXPECT_EQ(texts(s.weights), row.weights);
        EXPECT_EQ(s.order, row.order);
        EXPECT_EQ(s.truncationConstant.text(), row.constant);
        WideRational sum = 0;
        for (const Rational &w : s.weights)
            sum += abs(w);
        EXPECT_EQ(s.absWeightSum.text(), sum.text());
    }
}

// The widest stencils the limits allow: 15 points far from x, every
// order. Their weights must reproduce f^(d) exactly on x^j for j below the
// number of points, whatever the size of the moments.
TEST(StencilWeights, FifteenPointsAreExactOnPolynomials)
{
    const char *const stencils[] = {"-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7",
                                    "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14",
                                    "-16,-15,-14,-13,-12,-11,-10,-9,9,10,11,12,13,14,16",
                                    "-7/2,-3,-5/2,-2,-3/2,-1,-1/2,0,1/2,1,3/2,2,5/2,3,7/2"};
    for (const char *text : stencils)
        for (int d = 1; d <= kMaxStencilDerivative; ++d) {
            SCOPED_TRACE(std::string(text) + " d=" + std::to_string(d));
            const StencilWeights s = weights(text, d);
            ASSERT_EQ(s.weights.size(), 15u);
            WideRational factorial = 1;
            for (int j = 2; j <= d; ++j)
                factorial *= j;
            for (int j = 0; j < 15; ++j) {
                WideRational moment = 0;
                for (std::size_t i = 0; i < 15; ++i)
                    moment += WideRational(s.weights[i]) * power(WideRational(s.offsets[i]), j);
                EXPECT_EQ(moment.text(), (j == d ? factorial : WideRational(0)).text()) << j;
            }
            EXPECT_GE(s.order, 15 - d);
        }
}

// Every stencil row of the formula table, given as its offsets, has the
// row's weights, order and truncation constant.
TEST(StencilWeights, AgreeWithTheFormulaRows)
{
    for (const Formula &formula : formulas()) {
        if (formula.kind != FormulaKind::Stencil)
            continue;
        SCOPED_TRACE(std::string(formula.name) + " d=" + std::to_string(formula.derivative));
        std::vector<Rational> points;
        std::vector<std::string> exact;
        for (const StencilPoint &point : formula.stencil) {
            points.push_back(Rational(std::int64_t(2 * point.offset), 2));
            exact.push_back(point.exactWeight.text());
        }
        const auto s = stencilWeights(points, formula.derivative);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(texts(s->weights), exact);
        EXPECT_EQ(s->order, formula.order);
        const FormulaRow &row = formulaRows()[std::size_t(formula.id)];
        EXPECT_EQ(s->truncationConstant.toDouble(), row.truncationConstant);
    }
}

// The canonical order of operations: symmetric pairs first, largest |w|
// first, then single points; a quotient starts with a term that adds.
TEST(StencilQuotient, CanonicalText)
{
    struct Row
    {
        const char *offsets;
        int d;
        const char *quotient;
    };
    const Row rows[] = {
        // the rows' own texts for forward, backward, central
        {"0,1", 1, "(f(1) - f(0)) / h"},
        {"-1,0", 1, "(f(0) - f(-1)) / h"},
        {"-1,0,1", 1, "(f(1) - f(-1)) / (2*h)"},
        // an antisymmetric pair of negative weight is written swapped
        {"-2,-1,0,1,2", 1, "(8*(f(1) - f(-1)) + (f(-2) - f(2))) / (12*h)"},
        {"-2,-1,0,1,2", 2, "(16*(f(1) + f(-1)) - (f(2) + f(-2)) - 30*f(0)) / (12*(h*h))"},
        {"-2,-1,0,1,2", 3, "(2*(f(-1) - f(1)) + (f(2) - f(-2))) / (2*(h*h*h))"},
        // the largest weight subtracts: the first that adds leads
        {"0,1,2", 2, "(f(0) - 2*f(1) + f(2)) / (h*h)"},
        {"0,1,2", 1, "(4*f(1) - 3*f(0) - f(2)) / (2*h)"},
        {"-1/2,1/2", 1, "(f(1/2) - f(-1/2)) / h"},
        {"-1,-1/2,1/2,1", 1, "(8*(f(1/2) - f(-1/2)) + (f(-1) - f(1))) / (6*h)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.offsets) + " d=" + std::to_string(row.d));
        const auto q = stencilQuotient(weights(row.offsets, row.d));
        ASSERT_TRUE(q) << q.error();
        EXPECT_EQ(q->text, row.quotient);
    }
}

// A typed stencil's formula runs in the engine like a row: the same
// quotient text as forward, backward and central gives their D bit for bit
// in every precision.
TEST(StencilFormula, SameQuotientSameBits)
{
    struct Row
    {
        const char *offsets;
        const char *row;
    };
    const Row rows[] = {{"0,1", "forward"}, {"-1,0", "backward"}, {"-1,0,1", "central"}};
    const TestFunction f = function("exp(x)*sin(3*x)");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.offsets);
        const auto typed = stencilFormula(offsets(row.offsets), 1);
        ASSERT_TRUE(typed) << typed.error();
        const Formula *builtIn = formulaByName(row.row, 1);
        EXPECT_EQ((*typed)->quotientText, builtIn->quotientText);
        for (const Precision precision :
             {Precision::Binary32, Precision::Binary64, Precision::X87, Precision::Binary128}) {
            for (const double h : {1e-1, 1e-4, 3e-9}) {
                const PointError a = pointError({f, *typed, precision}, 0.7, h);
                const PointError b = pointError({f, builtIn, precision}, 0.7, h);
                EXPECT_EQ(std::bit_cast<unsigned __int128>(a.D),
                          std::bit_cast<unsigned __int128>(b.D))
                    << int(precision) << " h=" << h;
            }
        }
    }
}

TEST(StencilFormula, NamesModelsAndOneFormulaPerStencil)
{
    const auto a = stencilFormula(offsets("-2,-1,0,1,2"), 3);
    ASSERT_TRUE(a) << a.error();
    const Formula &formula = **a;
    EXPECT_EQ(formula.id, kTypedStencilId);
    EXPECT_EQ(formula.name, "stencil(-2,-1,0,1,2)");
    EXPECT_EQ(formula.caption, "stencil \u22122\u20262, f\u2034");
    EXPECT_EQ(formula.derivative, 3);
    EXPECT_EQ(formula.order, 2);
    EXPECT_EQ(formula.truncationConstant, 0.25);
    EXPECT_EQ(formula.absWeightSum, 3.0);
    // f(0) has weight 0 and is no point of the compiled stencil.
    EXPECT_EQ(formula.stencil.size(), 4u);
    // The same stencil typed otherwise is the same formula; another order
    // of derivative is another.
    EXPECT_EQ(*stencilFormula(offsets("2, 1,0,-1 ,-2"), 3), &formula);
    const auto second = stencilFormula(offsets("-2,-1,0,1,2"), 2);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, &formula);
    EXPECT_EQ((*second)->caption, "stencil \u22122\u20262, f\u2033");
    const auto half = stencilFormula(offsets("0.5,-0.5"), 1);
    ASSERT_TRUE(half);
    EXPECT_EQ(*stencilFormula(offsets("-1/2,1/2"), 1), *half);
    EXPECT_EQ((*half)->caption, "stencil \u22121/2 1/2, f\u2032");
    EXPECT_EQ((*half)->name, "stencil(-1/2,1/2)");
}

// The least-squares slope of log error against log h.
double slope(const Experiment &e, double x, double hLow, double hHigh)
{
    const Reference ref = reference(e, x);
    EXPECT_FALSE(ref.failed);
    constexpr int kPoints = 16;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double h = hLow * std::pow(hHigh / hLow, double(i) / (kPoints - 1));
        const PointError p = pointError(e, ref, h);
        EXPECT_FALSE(p.failed) << h;
        EXPECT_GT(p.error, 0) << h;
        const double lx = std::log(h), ly = std::log(static_cast<double>(p.error));
        sx += lx;
        sy += ly;
        sxx += lx * lx;
        sxy += lx * ly;
    }
    return (kPoints * sxy - sx * sy) / (kPoints * sxx - sx * sx);
}

// Where truncation dominates, the error falls as h^p: the measured slope
// is the stencil's order, up to order 10 in binary128 and 6 in binary64.
TEST(StencilFormula, SlopeIsTheOrder)
{
    struct Row
    {
        const char *offsets;
        int d;
        Precision precision;
        double hLow, hHigh;
    };
    const Row rows[] = {
        {"-1,0,1", 1, Precision::Binary128, 1e-3, 1e-2},
        {"0,1,2,3,4", 1, Precision::Binary128, 1e-3, 1e-2},
        {"-3,-2,-1,0,1,2,3", 1, Precision::Binary128, 5e-3, 5e-2},
        {"-4,-3,-2,-1,0,1,2,3,4", 1, Precision::Binary128, 1e-2, 5e-2},
        {"-5,-4,-3,-2,-1,0,1,2,3,4,5", 1, Precision::Binary128, 1e-2, 5e-2},
        {"-5,-4,-3,-2,-1,0,1,2,3,4,5", 2, Precision::Binary128, 1e-2, 5e-2},
        {"0,1,2,3,4,5,6,7,8,9,10", 1, Precision::Binary128, 5e-3, 2e-2},
        {"-3,-2,-1,0,1,2,3", 4, Precision::Binary128, 5e-3, 5e-2},
        {"-1/2,1/2", 1, Precision::Binary128, 1e-3, 1e-2},
        {"-1,0,1", 1, Precision::Binary64, 1e-3, 1e-2},
        {"0,1,2", 1, Precision::Binary64, 1e-3, 1e-2},
        {"-2,-1,0,1,2", 2, Precision::Binary64, 2e-2, 1e-1},
        {"-3,-2,-1,0,1,2,3", 1, Precision::Binary64, 5e-2, 2e-1},
        {"0,1,2,3,4,5,6", 1, Precision::Binary64, 2e-2, 5e-2},
        {"-3,-2,-1,0,1,2,3", 3, Precision::Binary64, 5e-2, 2e-1},
        {"-1,-1/2,0,1/2,1", 1, Precision::Binary64, 2e-2, 1e-1},
    };
    const TestFunction f = function("exp(x)");
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.offsets) + " d=" + std::to_string(row.d) + " in " +
                     std::to_string(int(row.precision)));
        const auto formula = stencilFormula(offsets(row.offsets), row.d);
        ASSERT_TRUE(formula) << formula.error();
        const Experiment e{f, *formula, row.precision};
        EXPECT_NEAR(slope(e, 0.5, row.hLow, row.hHigh), (*formula)->order, 0.1);
    }
}

// A stencil that cannot give the derivative is refused with the reason,
// by the weights and by the formula alike.
TEST(StencilFormula, Refusals)
{
    struct Row
    {
        const char *offsets;
        int d;
        const char *reason;
    };
    const Row rows[] = {
        {"0,1", 2, "2 points cannot give f^(2): it needs 3"},
        {"0", 1, "1 point cannot give f^(1): it needs 2"},
        {"-2,-1,0,1,2", 5, "5 points cannot give f^(5): it needs 6"},
        {"0,1,1", 1, "offset 1 is repeated"},
        {"1/2,0,0.5", 1, "offset 1/2 is repeated"},
        {"-8,-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7", 1, "16 points: at most 15"},
        {"0,17", 1, "offset 17 is more than 16 steps from x"},
        {"-33/2,0", 1, "offset -33/2 is more than 16 steps from x"},
        {"-1,0,1", 7, "derivative order 7 is not 1 to 6"},
        {"-1,0,1", 0, "derivative order 0 is not 1 to 6"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.offsets) + " d=" + std::to_string(row.d));
        const auto s = stencilWeights(offsets(row.offsets), row.d);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), row.reason);
        const auto formula = stencilFormula(offsets(row.offsets), row.d);
        ASSERT_FALSE(formula);
        EXPECT_EQ(formula.error(), row.reason);
    }
}

// Weights that exist but that the engine's quotient cannot hold.
TEST(StencilFormula, RefusedQuotients)
{
    struct Row
    {
        const char *offsets;
        int d;
        const char *reason;
    };
    const Row rows[] = {
        {"-3/2,-1/2,1/2,3/2", 1, "the point x - 3/2*h is not formed: half steps are +-1/2 only"},
        {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14", 2,
         "its whole number -4770873240 exceeds 2147483647"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.offsets);
        EXPECT_TRUE(stencilWeights(offsets(row.offsets), row.d));
        const auto formula = stencilFormula(offsets(row.offsets), row.d);
        ASSERT_FALSE(formula);
        EXPECT_EQ(formula.error(), row.reason);
    }
}

TEST(StencilOffsets, ParseRefusals)
{
    struct Row
    {
        const char *text;
        const char *reason;
    };
    const Row rows[] = {
        {"", "no offsets"},
        {"0,1/3", "offset 1/3 is no whole or half step"},
        {"0,0.25", "offset 0.25 is no whole or half step"},
        {"0,x", "offset 'x' does not read as a number"},
        {"0,,1", "offset '' does not read as a number"},
        {"1/0", "offset '1/0' does not read as a number"},
        {"--1", "offset '--1' does not read as a number"},
        {"123456789012345678901", "offset '123456789012345678901' does not read as a number"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = parseStencilOffsets(row.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), row.reason);
    }
}

// 128-bit fractions: exact where 64 bits overflow, refused beyond.
TEST(WideRational, ExactBeyond64BitsAndRefusedBeyond128)
{
    const WideRational big = power(WideRational(14), 22);
    EXPECT_EQ(big.text(), "16398978063355821105872896");
    EXPECT_EQ((big / WideRational(14)).text(), "1171355575953987221848064");
    EXPECT_EQ((WideRational(1) / big * WideRational(7)).text(), "1/2342711151907974443696128");
    EXPECT_EQ((WideRational(Rational(1, 3)) + Rational(1, 6)).text(), "1/2");
    EXPECT_EQ((-WideRational(Rational(-7, 4))).text(), "7/4");
    EXPECT_THROW(power(WideRational(2), 127), std::overflow_error);
    EXPECT_NO_THROW(power(WideRational(2), 126));
}

} // namespace
