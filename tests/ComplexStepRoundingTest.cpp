#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "experiments/ComplexMath.h"
#include "experiments/Experiment.h"
#include "experiments/Mpfr.h"
#include "experiments/TestFunctionImpl.h"

// After Mpfr.h, so that MPFR's binary128 conversions are declared.
#include <mpc.h>

// The complex step's elementary functions give each part correctly rounded:
// checked against GNU MPC at twice the engine's bits (or more), rounded by
// MPFR's own conversions.

namespace {
constexpr mpfr_prec_t kReferenceBits = 512;

// A complex number of MPFR numbers that owns its storage.
class MpComplex
{
  public:
    explicit MpComplex(mpfr_prec_t bits) { mpc_init2(v_, bits); }
    MpComplex(const MpComplex &) = delete;
    MpComplex &operator=(const MpComplex &) = delete;
    ~MpComplex() { mpc_clear(v_); }
    mpc_ptr get() { return v_; }
    mpfr_ptr re() { return mpc_realref(v_); }
    mpfr_ptr im() { return mpc_imagref(v_); }

  private:
    mpc_t v_;
};

// f(z) at kReferenceBits, z given exactly by its parts.
using Reference = std::function<void(mpc_ptr w, mpc_srcptr z)>;

void referenceValue(const Reference &f, __float128 re, __float128 im, MpComplex &w)
{
    MpComplex z(113);
    mpfr_set_float128(z.re(), re, MPFR_RNDN);
    mpfr_set_float128(z.im(), im, MPFR_RNDN);
    f(w.get(), z.get());
}

// An MPFR number rounded once to the format of precision A's operations.
template <typename A> typename A::Work roundedTo(mpfr_srcptr v)
{
    using W = typename A::Work;
    if constexpr (std::is_same_v<W, double>)
        return mpfr_get_d(v, MPFR_RNDN);
    else if constexpr (std::is_same_v<W, long double>)
        return mpfr_get_ld(v, MPFR_RNDN);
    else
        return mpfr_get_float128(v, MPFR_RNDN);
}

// A binary128 number in hexadecimal, every bit shown.
std::string hex(__float128 v)
{
    Mp m(113);
    mpfr_set_float128(m.get(), v, MPFR_RNDN);
    char text[80];
    mpfr_snprintf(text, sizeof text, "%Ra", m.get());
    return text;
}

// Rows where glibc's complex functions in extended (rounded to binary64) or
// libquadmath's (binary128) miss the correctly rounded imaginary part by a
// unit or two in the last place, so that D = Im f(x + ih) / h differs too.
TEST(ComplexStepRounding, DIsTheCorrectlyRoundedPartOverH)
{
    struct Row
    {
        const char *function;
        Reference reference;
        Precision precision;
        double x;
        double h;
    };
    const Reference sin = [](mpc_ptr w, mpc_srcptr z) { mpc_sin(w, z, MPC_RNDNN); };
    const Reference exp = [](mpc_ptr w, mpc_srcptr z) { mpc_exp(w, z, MPC_RNDNN); };
    const Reference atan = [](mpc_ptr w, mpc_srcptr z) { mpc_atan(w, z, MPC_RNDNN); };
    const Row rows[] = {
        {"sin", sin, Precision::Binary64, 0x1.458p-1, 0x1.122c339abd669p-35},
        {"exp", exp, Precision::Binary64, 0x1.acp-2, 0x1.57d146f560e54p-28},
        // glibc's catanl is two units of binary64 off here.
        {"atan", atan, Precision::Binary64, 0x1.75p-2, 0x1.302e0cc2b0ca1p-53},
        {"sin", sin, Precision::Binary128, 0x1.758p-1, 0x1.08545f42d3789p-50},
        {"exp", exp, Precision::Binary128, 0x1.228p-1, 0x1.05a2920359d5ap-34},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.function) + " in " +
                     std::string(precisionInfo(row.precision).name) + " at x = " + hex(row.x) +
                     ", h = " + hex(row.h));
        const Experiment e{*TestFunction::parse(row.function), formulaByName("complex-step", 1),
                           row.precision, false};
        MpComplex w(kReferenceBits);
        referenceValue(row.reference, row.x, row.h, w);
        __float128 expected = 0;
        if (row.precision == Precision::Binary64)
            expected = roundedTo<Binary64Arith>(w.im()) / row.h;
        else
            expected = roundedTo<Binary128Arith>(w.im()) / static_cast<__float128>(row.h);
        const std::optional<__float128> d = differenceValue(e, row.x, row.h);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(hex(*d), hex(expected));
    }
}

// f(z) of an expression in the complex arithmetic of precision A against
// the reference rounded to A's format, both parts bit for bit; rows whose
// parts are not numbers of the format are left out.
template <typename A>
void expectRoundedOnce(const char *expression, const Reference &reference, __float128 re,
                       __float128 im)
{
    using W = typename A::Work;
    if (static_cast<__float128>(static_cast<W>(re)) != re ||
        static_cast<__float128>(static_cast<W>(im)) != im)
        return;
    ComplexMath<A> m;
    const Cx<A> z{static_cast<W>(re), static_cast<W>(im)};
    const Cx<A> v = functionValue(TestFunction::parse(expression)->impl(), z, m);
    MpComplex w(kReferenceBits);
    referenceValue(reference, re, im, w);
    ASSERT_FALSE(m.failed);
    EXPECT_EQ(hex(v.re), hex(roundedTo<A>(w.re())));
    EXPECT_EQ(hex(v.im), hex(roundedTo<A>(w.im())));
}

// The functions that MPC has not, worked out from their parts: near the
// points where their formulas cancel, and a fraction's power with its
// exact exponent.
TEST(ComplexStepRounding, FunctionsFromTheirPartsAreRoundedOnce)
{
    // e^z - 1 with 3,000 bits: enough for any cancellation below.
    const Reference expm1 = [](mpc_ptr w, mpc_srcptr z) {
        MpComplex e(3000);
        mpc_exp(e.get(), z, MPC_RNDNN);
        mpc_sub_ui(w, e.get(), 1, MPC_RNDNN);
    };
    // log of 1 + z formed exactly.
    const Reference log1p = [](mpc_ptr w, mpc_srcptr z) {
        MpComplex onePlus(20000);
        mpc_add_ui(onePlus.get(), z, 1, MPC_RNDNN);
        mpc_log(w, onePlus.get(), MPC_RNDNN);
    };
    const auto logOverLn = [](unsigned base) {
        return [base](mpc_ptr w, mpc_srcptr z) {
            Mp ln(kReferenceBits);
            mpfr_set_ui(ln.get(), base, MPFR_RNDN);
            mpfr_log(ln.get(), ln.get(), MPFR_RNDN);
            MpComplex l(kReferenceBits + 64);
            mpc_log(l.get(), z, MPC_RNDNN);
            mpc_div_fr(w, l.get(), ln.get(), MPC_RNDNN);
        };
    };
    // (sign * z)^(p/q) * sign^p: the real branch's power.
    const auto power = [](long p, long q, int sign) {
        return [p, q, sign](mpc_ptr w, mpc_srcptr z) {
            MpComplex e(kReferenceBits + 64), base(kReferenceBits);
            mpc_set_si(e.get(), p, MPC_RNDNN);
            mpc_div_ui(e.get(), e.get(), static_cast<unsigned long>(q), MPC_RNDNN);
            mpc_mul_si(base.get(), z, sign, MPC_RNDNN);
            mpc_pow(w, base.get(), e.get(), MPC_RNDNN);
            if (sign < 0 && p % 2 != 0)
                mpc_neg(w, w, MPC_RNDNN);
        };
    };
    struct Row
    {
        const char *what;
        const char *expression;
        Reference reference;
        __float128 re;
        __float128 im;
    };
    const Row rows[] = {
        {"expm1 near 0", "expm1(x)", expm1, 0x1p-40, 0x1p-70},
        // x = y^2/2: the real part's terms cancel to -y^4/12, 62 bits down.
        {"expm1, terms cancel by 62 bits", "expm1(x)", expm1, 0x1p-61, 0x1p-30},
        // ... and by 200 bits, beyond what 256 bits hold.
        {"expm1, terms cancel by 200 bits", "expm1(x)", expm1, 0x1p-201, 0x1p-100},
        {"expm1 of a large real part", "expm1(x)", expm1, 40.25, 0x1p-20},
        {"log1p near 0", "log1p(x)", log1p, 0x1p-300, 0x1p-400},
        {"log1p near -1", "log1p(x)", log1p, -1 + 0x1p-52, 0x1p-60},
        // |1 + z|^2 = 2^-224 + 2^-260, 1 + x = 2^-112: 2x + x^2 + y^2
        // rounded to 256 bits would lose y^2.
        {"log1p next to -1 in binary128", "log1p(x)", log1p, -1 + ldexpq(1, -112), 0x1p-130},
        {"log1p with |1 + z| near 1", "log1p(x)", log1p, -0x1p-61, 0x1p-30},
        {"log2", "log2(x)", logOverLn(2), 0x1.8p1, 0x1p-30},
        {"log2 of a power of two", "log2(x)", logOverLn(2), 0x1p10, 0x1p-60},
        {"log10", "log10(x)", logOverLn(10), 0.7, 0x1p-45},
        {"cbrt", "cbrt(x)", power(1, 3, 1), 2, 0x1p-40},
        {"cbrt of a cube", "cbrt(x)", power(1, 3, 1), 27, 0},
        {"cbrt of a negative real part", "cbrt(x)", power(1, 3, -1), -5, 0x1p-35},
        {"x^(2/3) of a negative real part", "x^(2/3)", power(2, 3, -1), -0.3, 0x1p-50},
        {"x^(-5/7)", "x^(-5/7)", power(-5, 7, 1), 1.7, 0x1p-25},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.what) + ": " + row.expression + " at " + hex(row.re) + " + " +
                     hex(row.im) + "i");
        {
            SCOPED_TRACE("binary64");
            expectRoundedOnce<Binary64Arith>(row.expression, row.reference, row.re, row.im);
        }
        {
            SCOPED_TRACE("x87: extended parts");
            expectRoundedOnce<X87Arith>(row.expression, row.reference, row.re, row.im);
        }
        {
            SCOPED_TRACE("binary128");
            expectRoundedOnce<Binary128Arith>(row.expression, row.reference, row.re, row.im);
        }
    }
}
} // namespace
