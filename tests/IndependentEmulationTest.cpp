#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "experiments/Experiment.h"
#include "experiments/Mpfr.h"

// Sweep cells recomputed here from scratch, as an outside audit would: each
// value f(x + kh) from MPFR at 300 bits rounded by MPFR to the format, the
// quotient written out in the format's own type. The engine's D must agree
// to the last bit in every cell.

namespace {
enum class Fn { Sin, Exp, Ln };

template <typename T> T exactlyRounded(Fn fn, T at)
{
    mpfr_t v;
    mpfr_init2(v, 300);
    if constexpr (std::is_same_v<T, __float128>)
        mpfr_set_float128(v, at, MPFR_RNDN);
    else
        mpfr_set_d(v, static_cast<double>(at), MPFR_RNDN);
    switch (fn) {
    case Fn::Sin:
        mpfr_sin(v, v, MPFR_RNDN);
        break;
    case Fn::Exp:
        mpfr_exp(v, v, MPFR_RNDN);
        break;
    case Fn::Ln:
        mpfr_log(v, v, MPFR_RNDN);
        break;
    }
    T r{};
    if constexpr (std::is_same_v<T, float>)
        r = mpfr_get_flt(v, MPFR_RNDN);
    else if constexpr (std::is_same_v<T, double>)
        r = mpfr_get_d(v, MPFR_RNDN);
    else
        r = mpfr_get_float128(v, MPFR_RNDN);
    mpfr_clear(v);
    return r;
}

// D of forward, central and five-point f' in T, as their quotients write it.
template <typename T> T emulated(Fn fn, const std::string &formula, T x, T h)
{
    const auto f = [&](int k) { return exactlyRounded<T>(fn, x + static_cast<T>(k) * h); };
    if (formula == "forward")
        return (f(1) - f(0)) / h;
    if (formula == "central")
        return (f(1) - f(-1)) / (2 * h);
    return ((f(-2) - f(2)) + 8 * (f(1) - f(-1))) / (12 * h);
}

template <typename T> void expectEveryCellAgrees(Precision precision)
{
    const struct
    {
        Fn fn;
        const char *name;
    } functions[] = {{Fn::Sin, "sin"}, {Fn::Exp, "exp"}, {Fn::Ln, "ln"}};
    int cells = 0, differing = 0;
    for (const auto &function : functions)
        for (const char *formula : {"forward", "central", "five-point"}) {
            const Experiment e{*TestFunction::parse(function.name), formulaByName(formula, 1),
                               precision, false};
            for (double x : {0.5, 1.0, 3.0, 10.0})
                for (int i = 0; i < 30; ++i) {
                    const double h = std::pow(10.0, -12 + 11.0 * i / 29);
                    const T xs = static_cast<T>(x), hs = static_cast<T>(h);
                    const std::optional<__float128> d = differenceValue(e, x, h);
                    ++cells;
                    if (!d || !(*d == static_cast<__float128>(
                                          emulated<T>(function.fn, formula, xs, hs)))) {
                        ++differing;
                        ADD_FAILURE()
                            << function.name << ", " << formula << ", x " << x << ", h " << h;
                    }
                }
        }
    EXPECT_EQ(differing, 0) << "of " << cells;
}

TEST(IndependentEmulation, EveryCellAgreesToTheLastBit)
{
    {
        SCOPED_TRACE("binary32");
        expectEveryCellAgrees<float>(Precision::Binary32);
    }
    {
        SCOPED_TRACE("binary64");
        expectEveryCellAgrees<double>(Precision::Binary64);
    }
    {
        SCOPED_TRACE("binary128");
        expectEveryCellAgrees<__float128>(Precision::Binary128);
    }
}
} // namespace
