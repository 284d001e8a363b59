// Noise in typed expressions: noise(s), unoise(s) and round(f, s) give the
// same values for the same x and seed, the sizes they promise, and leave
// the exact derivatives those of the smooth part; ECnoise measures them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "InProcessBatch.h"
#include "experiments/NoiseEstimate.h"
#include "experiments/Quad.h"

namespace {
Experiment experimentOf(const TestFunction &function, Precision precision)
{
    return {function, formulaByName("central", 1), precision, false};
}

Experiment experimentOf(const std::string &expression, Precision precision, unsigned seed = 0)
{
    const auto function = TestFunction::parse(expression);
    EXPECT_TRUE(function) << expression;
    return experimentOf(function->withSeed(seed), precision);
}

// f(x) as the precision stores it; empty on a fault.
std::optional<__float128> valueAt(const Experiment &e, double x)
{
    return stencilValue(e, x, 1E-3, 0);
}

bool sameBits(__float128 a, __float128 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const Precision kEveryPrecision[] = {Precision::Binary16, Precision::Binary32,
                                     Precision::Binary64, Precision::X87,
                                     Precision::Extended, Precision::Binary128};

// The same x and seed give the same bits, from one object twice and from
// two objects parsed apart; another seed gives other values at most x; the
// noise of two terms in one expression is not the same draw.
TEST(NoiseFunction, ReproducibleForASeedAndDifferentForAnother)
{
    const char *expressions[] = {"sin(x) + noise(0.1)", "sin(x) + unoise(0.1)",
                                 "round(sin(x) + noise(0.1), 1e-3)"};
    for (const char *expression : expressions)
        for (const Precision precision : kEveryPrecision) {
            SCOPED_TRACE(std::string(expression) + " in " +
                         std::string(precisionInfo(precision).name));
            const Experiment one = experimentOf(expression, precision, 7);
            const Experiment two = experimentOf(expression, precision, 7);
            const Experiment other = experimentOf(expression, precision, 8);
            int differing = 0;
            for (int i = 0; i < 50; ++i) {
                const double x = 0.25 + 0.125 * i;
                const std::optional<__float128> a = valueAt(one, x), b = valueAt(one, x),
                                                c = valueAt(two, x), d = valueAt(other, x);
                ASSERT_TRUE(a && b && c && d);
                EXPECT_TRUE(sameBits(*a, *b));
                EXPECT_TRUE(sameBits(*a, *c));
                differing += !sameBits(*a, *d);
            }
            EXPECT_GE(differing, 40);
        }
    const Experiment twoTerms = experimentOf("noise(1) - noise(1)", Precision::Binary64);
    EXPECT_NE(double(*valueAt(twoTerms, 0.5)), 0.0);
}

// The default seed is 0, and withSeed leaves the original alone.
TEST(NoiseFunction, SeedOfACopy)
{
    const TestFunction f = *TestFunction::parse("noise(1)");
    const TestFunction g = f.withSeed(3);
    EXPECT_EQ(f.seed(), 0u);
    EXPECT_EQ(g.seed(), 3u);
    EXPECT_EQ(g.name(), f.name());
    EXPECT_EQ(double(*valueAt(experimentOf(f, Precision::Binary64), 1)),
              double(*valueAt(experimentOf(f.withSeed(0), Precision::Binary64), 1)));
}

// Over 10,000 x the sample deviation of noise(s) and unoise(s) is s within
// 5%; the uniform values stay within s sqrt 3, the normal ones pass 2s
// about as often as a normal law has them (4.6%).
TEST(NoiseFunction, DeviationIsS)
{
    constexpr int kPoints = 10000;
    for (const Precision precision : {Precision::Binary64, Precision::Binary128})
        for (const char *s : {"1e-12", "1e-8", "1e-4"})
            for (const bool uniform : {false, true}) {
                const std::string expression =
                    std::string(uniform ? "unoise(" : "noise(") + s + ")";
                SCOPED_TRACE(expression + " in " + std::string(precisionInfo(precision).name));
                const double deviation = std::stod(s);
                const Experiment e = experimentOf(expression, precision);
                double sum = 0, squares = 0, largest = 0;
                int beyondTwo = 0;
                for (int i = 0; i < kPoints; ++i) {
                    const std::optional<__float128> v = valueAt(e, 0.1 + 6.0 * i / kPoints);
                    ASSERT_TRUE(v);
                    const double z = double(*v) / deviation;
                    sum += z;
                    squares += z * z;
                    largest = std::max(largest, std::fabs(z));
                    beyondTwo += std::fabs(z) > 2;
                }
                const double mean = sum / kPoints;
                const double sampleDeviation =
                    std::sqrt((squares - kPoints * mean * mean) / (kPoints - 1));
                EXPECT_NEAR(sampleDeviation, 1.0, 0.05);
                EXPECT_NEAR(mean, 0.0, 0.05);
                if (uniform) {
                    EXPECT_LE(largest, std::sqrt(3.0) * (1 + 1E-6));
                    EXPECT_EQ(beyondTwo, 0);
                } else {
                    EXPECT_GT(beyondTwo, 300);
                    EXPECT_LT(beyondTwo, 620);
                }
            }
}

// round(f, s) to the grid s 2^floor(log2 |f|): exact rows with a grid of a
// power of two, and a grid of no positive size is a fault.
TEST(NoiseFunction, RoundToARelativeGrid)
{
    struct Row
    {
        const char *expression;
        std::optional<double> value;
    } rows[] = {
        {"round(0.7 + 0*x, 1/16)", 0.6875},   // grid 2^-5 in [0.5, 1)
        {"round(-0.7 + 0*x, 1/16)", -0.6875}, // the sign kept
        {"round(3.3 + 0*x, 0.25)", 3.5},      // grid 0.5 in [2, 4)
        {"round(2.25 + 0*x, 0.25)", 2.0},     // a tie to the even multiple
        {"round(0*x, 1e-3)", 0.0},            // 0 stays
        {"round(x, 0)", std::nullopt},        // no grid
        {"round(x, -1e-3)", std::nullopt},    // no grid
    };
    for (const Row &row : rows)
        for (const Precision precision : {Precision::Binary64, Precision::Binary128}) {
            SCOPED_TRACE(std::string(row.expression) + " in " +
                         std::string(precisionInfo(precision).name));
            const std::optional<__float128> v = valueAt(experimentOf(row.expression, precision), 1);
            ASSERT_EQ(v.has_value(), row.value.has_value());
            if (v) {
                EXPECT_EQ(double(*v), *row.value);
            }
        }
}

// round(f, s) is within s/2 of f relative to |f| (and the precision's own
// rounding when stored), moves f at most points, and rounding again changes
// nothing.
TEST(NoiseFunction, RoundIsWithinHalfAGridAndIdempotent)
{
    for (const Precision precision :
         {Precision::Binary64, Precision::Extended, Precision::Binary128})
        for (const char *s : {"1e-12", "1e-8", "1e-4"}) {
            SCOPED_TRACE(std::string(s) + " in " + std::string(precisionInfo(precision).name));
            const double grid = std::stod(s);
            const Experiment smooth = experimentOf("exp(x)*sin(x)", precision);
            const Experiment once =
                experimentOf(std::string("round(exp(x)*sin(x), ") + s + ")", precision);
            const Experiment twice = experimentOf(
                std::string("round(round(exp(x)*sin(x), ") + s + "), " + s + ")", precision);
            int moved = 0;
            for (int i = 0; i < 200; ++i) {
                const double x = 0.1 + 0.03 * i;
                const __float128 f = *valueAt(smooth, x), r = *valueAt(once, x);
                const double slack = precision == Precision::Binary64 ? 0x1p-52 : 0x1p-62;
                EXPECT_LE(double(fabsq(r - f)), (grid / 2 + slack) * double(fabsq(f)));
                EXPECT_TRUE(sameBits(r, *valueAt(twice, x)));
                moved += !sameBits(r, f);
            }
            EXPECT_GT(moved, 150);
        }
}

// The exact derivatives are those of the smooth part, to every bit: the
// noise is 0 there and round(f, s) is f; noisy-sin's are sin's.
TEST(NoiseFunction, ExactDerivativesIgnoreTheNoise)
{
    const struct
    {
        const char *noisy;
        const char *smooth;
    } rows[] = {
        {"sin(x) + noise(1e-6)", "sin(x)"},
        {"exp(x)*(1 + unoise(1e-3*abs(x)))", "exp(x)"},
        {"round(x^3, 1e-5) + noise(1e-9)*x", "x^3"},
        {"log(round(x, 1e-4))", "log(x)"},
        {"noisy-sin", "sin"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.noisy);
        const TestFunction noisy = TestFunction::parse(row.noisy)->withSeed(5);
        const TestFunction smooth = *TestFunction::parse(row.smooth);
        for (const double x : {0.3, 1.0, 2.5}) {
            const auto a = noisy.exactDerivativesWide(x, 4), b = smooth.exactDerivativesWide(x, 4);
            ASSERT_TRUE(a && b);
            for (std::size_t k = 0; k < a->size(); ++k) {
                EXPECT_TRUE(sameBits((*a)[k].hi, (*b)[k].hi)) << "order " << k;
                EXPECT_TRUE(sameBits((*a)[k].lo, (*b)[k].lo)) << "order " << k;
            }
        }
    }
    EXPECT_FALSE(TestFunction::parse("round(x, 0)")->exactDerivativesWide(1, 1));
}

// noisy-sin is sin plus uniform noise of amplitude 1E-10: its values stay
// within 1E-10 of sin's and pass 0.9E-10 somewhere.
TEST(NoiseFunction, NoisySineIsUniformOfAmplitude1E10)
{
    const Experiment noisy = experimentOf("noisy-sin", Precision::Binary128);
    const Experiment clean = experimentOf("sin", Precision::Binary128);
    double largest = 0;
    for (int i = 0; i < 1000; ++i) {
        const double x = 0.1 + 0.006 * i;
        largest = std::max(largest, double(fabsq(*valueAt(noisy, x) - *valueAt(clean, x))));
    }
    EXPECT_LE(largest, 1E-10 * (1 + 1E-9));
    EXPECT_GT(largest, 0.9E-10);
}

// The complex step sees none of the noise: it is real, and round(f, s)
// rounds the real part only.
TEST(NoiseFunction, ComplexStepSeesTheSmoothPart)
{
    for (const char *noisy : {"sin(x) + noise(1e-6)", "round(sin(x), 1e-6)"})
        for (const Precision precision : {Precision::Binary64, Precision::Binary128}) {
            SCOPED_TRACE(std::string(noisy) + " in " + std::string(precisionInfo(precision).name));
            const Formula *complexStep = formulaByName("complex-step", 1);
            const Experiment a{*TestFunction::parse(noisy), complexStep, precision, false};
            const Experiment b{*TestFunction::parse("sin(x)"), complexStep, precision, false};
            EXPECT_FALSE(a.function.complexStepProblem());
            const auto da = differenceValue(a, 0.7, 1E-20), db = differenceValue(b, 0.7, 1E-20);
            ASSERT_TRUE(da && db);
            EXPECT_TRUE(sameBits(*da, *db));
        }
}

// ECnoise finds s within a factor 2 (the median over 20 x) for normal and
// uniform noise from 1E-14 to 1E-4 on sin.
TEST(NoiseFunction, EstimateFindsTheNoise)
{
    for (const char *kind : {"noise", "unoise"})
        for (int e = -14; e <= -4; ++e) {
            const std::string s = "1e" + std::to_string(e);
            const std::string expression = std::string("sin(x) + ") + kind + "(" + s + ")";
            SCOPED_TRACE(expression);
            const Experiment experiment = experimentOf(expression, Precision::Binary64, 11);
            std::vector<double> ratios;
            for (int i = 0; i < 20; ++i) {
                const NoiseEstimate estimate = estimateNoise(experiment, 0.1 + 0.3 * i);
                ratios.push_back(estimate.noise ? *estimate.noise / std::stod(s) : 0);
            }
            EXPECT_GT(median(ratios), 0.5);
            EXPECT_LT(median(ratios), 2.0);
        }
}

// The batch's --seed: the same seed, the same table; another, another; a
// seed that is no whole number of 32 bits is refused.
TEST(NoiseFunction, BatchSeed)
{
    const auto run = [](std::vector<std::string> seed) {
        std::vector<std::string> args = {
            "--sweep-h",   "1",        "--function", "sin(x) + noise(1e-9)",
            "--precision", "binary64", "--h-points", "20"};
        args.insert(args.end(), seed.begin(), seed.end());
        return inprocess::runArgs(args);
    };
    const inprocess::Outcome plain = run({}), zero = run({"--seed", "0"}),
                             seven = run({"--seed", "7"}), again = run({"--seed", "7"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(seven.status, 0) << seven.err;
    EXPECT_EQ(plain.out, zero.out);
    EXPECT_EQ(seven.out, again.out);
    EXPECT_NE(plain.out, seven.out);
    for (const char *bad : {"-1", "4294967296", "1e3", "x"}) {
        SCOPED_TRACE(bad);
        const inprocess::Outcome refused = run({"--seed", bad});
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find("option '--seed' needs a whole number"), std::string::npos)
            << refused.err;
    }
}
} // namespace
