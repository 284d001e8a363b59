#include <gtest/gtest.h>

#include "experiments/Quad.h"
#include <cmath>
#include <string>
#include <vector>

#include "experiments/Experiment.h"
#include "experiments/Mpfr.h"

// Each precision stores a function's value as its exact value rounded
// once: a value beyond a format's range fails there, an intermediate
// beyond it does not.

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
TEST(WidePrecision, ValuesBeyondAFormatsRangeFail)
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
        {"exp(12000*x)", 1, all},
        // e^1000 is beyond Double and inside extended and binary128, though
        // e^12000 on the way is not.
        {"exp(12000*x)*exp(-11000*x)",
         1,
         {Precision::Binary16, Precision::Binary32, Precision::Binary64, Precision::X87}},
        // x*1E4000 is beyond Double and well inside extended and binary128
        // (1e4000 is a literal binary16 to binary64 cannot hold).
        {"x*1e4000/1e4000", 1, {Precision::Binary16, Precision::Binary32, Precision::Binary64}},
        // 1E-4000 is a normal number of extended and binary128.
        {"x*1e-2000*1e-2000*1e2000*1e2000",
         1,
         {Precision::Binary16, Precision::Binary32, Precision::Binary64}},
        // 1E-5000 is below the smallest subnormal of both, but f is x.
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

// f(x) as stored by the precision against its exact value computed here
// in 1000-bit MPFR and rounded by MPFR to the format.
TEST(WidePrecision, ValuesAreTheExactValueRoundedOnce)
{
    const auto exact = [](const char *function, double x, Precision precision) -> __float128 {
        mpfr_t v, t;
        mpfr_inits2(1000, v, t, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_d(v, x, MPFR_RNDN);
        const std::string name = function;
        if (name == "exp(1000*x)") {
            mpfr_mul_ui(v, v, 1000, MPFR_RNDN);
            mpfr_exp(v, v, MPFR_RNDN);
        } else if (name == "runge") {
            mpfr_sqr(t, v, MPFR_RNDN);
            mpfr_mul_ui(t, t, 25, MPFR_RNDN);
            mpfr_add_ui(t, t, 1, MPFR_RNDN);
            mpfr_ui_div(v, 1, t, MPFR_RNDN);
        } else if (name == "cube") {
            mpfr_pow_ui(v, v, 3, MPFR_RNDN);
        } else if (name == "sin(x)/x") {
            mpfr_sin(t, v, MPFR_RNDN);
            mpfr_div(v, t, v, MPFR_RNDN);
        }
        __float128 r = 0;
        switch (precision) {
        case Precision::Binary32:
            r = mpfr_get_flt(v, MPFR_RNDN);
            break;
        case Precision::Binary64:
        case Precision::X87:
            r = mpfr_get_d(v, MPFR_RNDN);
            break;
        case Precision::Extended:
            r = mpfr_get_ld(v, MPFR_RNDN);
            break;
        default:
            r = mpfr_get_float128(v, MPFR_RNDN);
        }
        mpfr_clears(v, t, static_cast<mpfr_ptr>(nullptr));
        return r;
    };
    const struct
    {
        const char *function;
        double x;
        Precision precision;
    } rows[] = {
        {"exp(1000*x)", 1, Precision::Extended},   {"exp(1000*x)", 1, Precision::Binary128},
        {"exp(1000*x)", 0.3, Precision::Binary64}, {"runge", 0.1, Precision::Extended},
        {"runge", 0.1, Precision::Binary128},      {"runge", 0.1, Precision::Binary32},
        {"cube", 0.1, Precision::Extended},        {"cube", 0.1, Precision::Binary128},
        {"sin(x)/x", 1E-5, Precision::Binary128},  {"sin(x)/x", 3, Precision::X87},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " in " +
                     std::string(precisionInfo(row.precision).name));
        const std::optional<__float128> value =
            stencilValue(central(row.function, row.precision), row.x, 1E-3, 0);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(*value == exact(row.function, row.x, row.precision))
            << static_cast<double>(*value);
    }
}

// The stored values depend on f, not on how its expression is written: an
// expression whose intermediates underflow and overflow, and each built-in
// row (computed by compiled code, and decided by its extended value where
// that is certain) against its own expression, at 400 points of every
// precision. The main window's sine in x87 is its own.
TEST(WidePrecision, ValuesDoNotDependOnHowFIsWritten)
{
    const auto values = [](const Experiment &e, const Experiment &same, double x) {
        const std::optional<__float128> a = stencilValue(e, x, 1E-3, 0);
        const std::optional<__float128> b = stencilValue(same, x, 1E-3, 0);
        return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    for (Precision precision : {Precision::Extended, Precision::Binary128}) {
        SCOPED_TRACE(std::string(precisionInfo(precision).name));
        EXPECT_TRUE(values(central("x*1e-3000*1e-2000*1e3000*1e2000", precision),
                           central("x", precision), 1));
    }
    for (const FunctionRow &row : functions()) {
        const Expected<TestFunction, ParseError> expression = TestFunction::parse(row.expression);
        ASSERT_TRUE(expression) << row.expression;
        for (const PrecisionInfo &precision : precisions()) {
            if (precision.id == Precision::X87 && row.name == "sin")
                continue;
            const Experiment builtIn = central(std::string(row.name).c_str(), precision.id);
            const Experiment written{*expression, builtIn.formula, precision.id, false};
            int differing = 0;
            for (int i = 0; i < 400; ++i) {
                const double x = -6 + 12.0 * i / 399 + 1E-3 * std::sin(i);
                differing += !values(builtIn, written, x);
            }
            EXPECT_EQ(differing, 0) << row.name << " in " << precision.name;
        }
    }
}
} // namespace
