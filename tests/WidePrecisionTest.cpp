#include <gtest/gtest.h>

#include "experiments/Quad.h"
#include <cmath>
#include <string>
#include <vector>

#include "experiments/Experiment.h"

// extended and binary128 compute a function's value in their own format,
// each operation rounded to it, so that an intermediate beyond their range
// overflows or underflows as it would in that format.

namespace {
Experiment central(const char *function, Precision precision)
{
    const Expected<TestFunction, ParseError> parsed = TestFunction::parse(function);
    EXPECT_TRUE(parsed) << function;
    return {*parsed, formulaByName("central", 1), precision, false};
}

bool listed(const std::vector<Precision> &list, Precision precision)
{
    for (Precision p : list)
        if (p == precision)
            return true;
    return false;
}

// Which precisions fail at x (h = 1E-3); every other precision computes.
TEST(WidePrecision, IntermediatesOverflowInTheirOwnFormat)
{
    const std::vector<Precision> all = {Precision::Binary16, Precision::Binary32,
                                        Precision::Binary64, Precision::X87,
                                        Precision::Extended, Precision::Binary128};
    const struct
    {
        const char *function;
        double x;
        std::vector<Precision> failing;
    } rows[] = {
        // 1e5000 is beyond every format: 0 * inf is no number.
        {"x+0*1e5000", 1, all},
        // e^12000 overflows extended and binary128 (their largest value is
        // about 1.19E4932) before the product would bring it back to e^1000.
        {"exp(12000*x)*exp(-11000*x)", 1, all},
        {"exp(12000*x)", 1, all},
        // x*1E4000 is beyond Double and well inside extended and binary128
        // (1e4000 is a literal binary16 to binary64 cannot hold).
        {"x*1e4000/1e4000", 1, {Precision::Binary16, Precision::Binary32, Precision::Binary64}},
        // 1E-4000 is a normal number of extended and binary128.
        {"x*1e-2000*1e-2000*1e2000*1e2000",
         1,
         {Precision::Binary16, Precision::Binary32, Precision::Binary64}},
        // 1E-5000 underflows to 0 in both: f is 0, no fault (see below).
        {"x*1e-3000*1e-2000*1e3000*1e2000",
         1,
         {Precision::Binary16, Precision::Binary32, Precision::Binary64}},
    };
    for (const auto &row : rows)
        for (Precision precision : all) {
            SCOPED_TRACE(std::string(row.function) + " in " +
                         std::string(precisionInfo(precision).name));
            const PointError point = pointError(central(row.function, precision), row.x, 1E-3);
            EXPECT_EQ(point.failed, listed(row.failing, precision));
        }
}

// f(x) as stored by the precision, against the same operations written out
// in its own type: exactly equal, the built-in rows' compiled path included.
TEST(WidePrecision, ValuesAreComputedInTheFormatOperationByOperation)
{
    const long double xe = 0.1;
    const __float128 xq = 0.1;
    // At run time, as the engine calls it (a constant argument could be
    // folded by the compiler, correctly rounded).
    volatile long double thousand = 1000;
    const struct
    {
        const char *function;
        double x;
        Precision precision;
        __float128 expected;
    } rows[] = {
        {"exp(1000*x)", 1, Precision::Extended, std::exp(thousand)},
        {"exp(1000*x)", 1, Precision::Binary128, expq(1000)},
        {"runge", 0.1, Precision::Extended, 1 / (1 + 25 * (xe * xe))},
        {"runge", 0.1, Precision::Binary128, 1 / (1 + 25 * (xq * xq))},
        {"cube", 0.1, Precision::Extended, xe * xe * xe},
        {"cube", 0.1, Precision::Binary128, xq * xq * xq},
        {"1/(1+25*x*x)", 0.1, Precision::Binary128, 1 / (1 + 25 * xq * xq)},
        // 1E-5000 is below the smallest subnormal of both formats.
        {"x*1e-3000*1e-2000*1e3000*1e2000", 1, Precision::Extended, 0},
        {"x*1e-3000*1e-2000*1e3000*1e2000", 1, Precision::Binary128, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " in " +
                     std::string(precisionInfo(row.precision).name));
        const std::optional<__float128> value =
            stencilValue(central(row.function, row.precision), row.x, 1E-3, 0);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(*value == row.expected) << static_cast<double>(*value);
    }
}

// An f that underflowed to 0 gives D = 0: the error is |0 - f'(x)| = 1, a
// number, where an evaluation in a wider type would have given x.
TEST(WidePrecision, UnderflowGivesTheFormatsOwnValue)
{
    for (Precision precision : {Precision::X87, Precision::Extended, Precision::Binary128}) {
        SCOPED_TRACE(std::string(precisionInfo(precision).name));
        const PointError point =
            pointError(central("x*1e-3000*1e-2000*1e3000*1e2000", precision), 1, 1E-3);
        ASSERT_FALSE(point.failed);
        EXPECT_EQ(point.D, 0);
        EXPECT_EQ(point.error, 1);
    }
}
} // namespace
