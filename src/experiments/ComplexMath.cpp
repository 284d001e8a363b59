#include "experiments/ComplexMath.h"

#include <algorithm>

#include "experiments/EnumCount.h"
#include "experiments/Mpfr.h"
#include "experiments/TestFunctionImpl.h"

// After Mpfr.h, so that MPFR's binary128 conversions are declared.
#include <mpc.h>

namespace {
// Every part of a complex value of a precision is a binary128 number.
constexpr mpfr_prec_t kPartBits = 113;

// The numbers one evaluation works in, made once per thread: an
// elementary function is evaluated once per h of a sweep, and making
// MPFR numbers costs as much as a short evaluation.
struct Scratch
{
    mpc_t z;     // the argument, exact
    mpc_t power; // the exponent of pow, exact
    mpc_t w;     // the result, at kExactBits
    mpc_t t;     // an intermediate complex value
    mpfr_t a, b, c, rest;
    mpfr_t xSquared, ySquared, twiceX, u;
    mpfr_t ln2, ln10;

    Scratch()
    {
        holdMpfrThreadCaches();
        mpc_init2(z, kPartBits);
        mpc_init2(power, kPartBits);
        mpc_init2(w, kExactBits);
        mpc_init2(t, kExactBits + 64);
        mpfr_inits2(kExactBits, a, b, c, rest, u, ln2, ln10, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(2 * kPartBits, xSquared, ySquared, static_cast<mpfr_ptr>(nullptr));
        mpfr_init2(twiceX, kPartBits);
        mpfr_const_log2(ln2, MPFR_RNDN);
        mpfr_set_ui(ln10, 10, MPFR_RNDN);
        mpfr_log(ln10, ln10, MPFR_RNDN);
    }
    ~Scratch()
    {
        mpc_clear(z);
        mpc_clear(power);
        mpc_clear(w);
        mpc_clear(t);
        mpfr_clears(a, b, c, rest, u, ln2, ln10, xSquared, ySquared, twiceX,
                    static_cast<mpfr_ptr>(nullptr));
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

Scratch &scratch()
{
    thread_local Scratch s;
    return s;
}

void setParts(mpc_ptr z, __float128 re, __float128 im)
{
    mpfr_set_float128(mpc_realref(z), re, MPFR_RNDN);
    mpfr_set_float128(mpc_imagref(z), im, MPFR_RNDN);
}

ExactComplex exactOf(Scratch &s)
{
    return {exactValueOf(mpc_realref(s.w), s.rest), exactValueOf(mpc_imagref(s.w), s.rest)};
}

// The exponent of the most significant bit, for a regular number.
mpfr_exp_t topBit(mpfr_srcptr v)
{
    return mpfr_regular_p(v) ? mpfr_get_exp(v) : mpfr_exp_t{0};
}

// e^z - 1 = (expm1(x) cos y - 2 sin^2(y/2)) + i e^x sin y: no cancellation
// of e^z against 1 near 0. The real part's two terms cancel where
// e^x cos y is near 1 (x near y^2/2): it is then worked out again with as
// many more bits as the cancellation took.
void expm1Parts(mpfr_srcptr x, mpfr_srcptr y, mpfr_ptr re, mpfr_ptr im, Scratch &s)
{
    mpfr_exp(s.a, x, MPFR_RNDN);
    mpfr_sin(s.b, y, MPFR_RNDN);
    mpfr_mul(im, s.a, s.b, MPFR_RNDN);
    // Up to 32 bits lost leave about 220 good bits, far more than the
    // widest format (113) needs.
    constexpr mpfr_exp_t kBitsToLose = 32;
    constexpr mpfr_prec_t kMostBits = 1 << 16;
    mpfr_prec_t bits = kExactBits;
    for (;;) {
        mpfr_set_prec(s.a, bits);
        mpfr_set_prec(s.b, bits);
        mpfr_set_prec(s.c, bits);
        mpfr_expm1(s.a, x, MPFR_RNDN);
        mpfr_cos(s.b, y, MPFR_RNDN);
        mpfr_mul(s.a, s.a, s.b, MPFR_RNDN);
        mpfr_div_2ui(s.c, y, 1, MPFR_RNDN);
        mpfr_sin(s.c, s.c, MPFR_RNDN);
        mpfr_sqr(s.c, s.c, MPFR_RNDN);
        mpfr_mul_2ui(s.c, s.c, 1, MPFR_RNDN);
        mpfr_sub(re, s.a, s.c, MPFR_RNDN);
        if (!mpfr_regular_p(s.a) || !mpfr_regular_p(s.c) || bits >= kMostBits)
            break;
        const mpfr_exp_t lost =
            mpfr_zero_p(re) ? bits : std::max(topBit(s.a), topBit(s.c)) - topBit(re);
        if (lost <= kBitsToLose + (bits - kExactBits))
            break;
        bits = std::min(kMostBits, kExactBits + lost);
    }
    mpfr_set_prec(s.a, kExactBits);
    mpfr_set_prec(s.b, kExactBits);
    mpfr_set_prec(s.c, kExactBits);
}

// log(1 + z) = log |1 + z| + i atan2(y, 1 + x). |1 + z|^2 - 1 = 2x + x^2 +
// y^2 is summed exactly and rounded once, so that log1p of it keeps its
// digits near z = 0; where |1 + z|^2 is below 1/2 (z near -1), 1 + x is
// exact and log |1 + z|^2 comes from (1 + x)^2 + y^2 summed exactly.
void log1pParts(mpfr_srcptr x, mpfr_srcptr y, mpfr_ptr re, mpfr_ptr im, Scratch &s)
{
    mpfr_sqr(s.xSquared, x, MPFR_RNDN);
    mpfr_sqr(s.ySquared, y, MPFR_RNDN);
    mpfr_mul_2ui(s.twiceX, x, 1, MPFR_RNDN);
    mpfr_add_ui(s.u, x, 1, MPFR_RNDN);
    const mpfr_ptr squares[] = {s.twiceX, s.xSquared, s.ySquared};
    mpfr_sum(s.a, squares, 3, MPFR_RNDN);
    if (mpfr_cmp_si_2exp(s.a, -1, -1) >= 0) {
        mpfr_log1p(re, s.a, MPFR_RNDN);
    } else {
        // 1 + x lies in (-0.71, 0.71) here, x in (-1.71, -0.29): exact in
        // kExactBits, and its square in 2 kExactBits.
        mpfr_set_prec(s.b, 2 * kExactBits);
        mpfr_sqr(s.b, s.u, MPFR_RNDN);
        const mpfr_ptr parts[] = {s.b, s.ySquared};
        mpfr_sum(s.a, parts, 2, MPFR_RNDN);
        mpfr_log(re, s.a, MPFR_RNDN);
        mpfr_set_prec(s.b, kExactBits);
    }
    mpfr_div_2ui(re, re, 1, MPFR_RNDN);
    mpfr_atan2(im, y, s.u, MPFR_RNDN);
}

// The exact value of the elementary function f at s.z into s.w.
void evaluate(Op f, Scratch &s)
{
    switch (f) {
    case Op::Sin:
        mpc_sin(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Cos:
        mpc_cos(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Tan:
        mpc_tan(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Exp:
        mpc_exp(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Log:
        mpc_log(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Sqrt:
        mpc_sqrt(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Sinh:
        mpc_sinh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Cosh:
        mpc_cosh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Tanh:
        mpc_tanh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Asinh:
        mpc_asinh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Atan:
        mpc_atan(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Asin:
        mpc_asin(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Acos:
        mpc_acos(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Acosh:
        mpc_acosh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Atanh:
        mpc_atanh(s.w, s.z, MPC_RNDNN);
        return;
    case Op::Expm1:
        expm1Parts(mpc_realref(s.z), mpc_imagref(s.z), mpc_realref(s.w), mpc_imagref(s.w), s);
        return;
    case Op::Log1p:
        log1pParts(mpc_realref(s.z), mpc_imagref(s.z), mpc_realref(s.w), mpc_imagref(s.w), s);
        return;
    case Op::Log2:
        mpc_log(s.t, s.z, MPC_RNDNN);
        mpc_div_fr(s.w, s.t, s.ln2, MPC_RNDNN);
        return;
    case Op::Log10:
        mpc_log(s.t, s.z, MPC_RNDNN);
        mpc_div_fr(s.w, s.t, s.ln10, MPC_RNDNN);
        return;
    // The arithmetic, the powers (exactComplexPow, exactComplexPowRational)
    // and what has no complex form here.
    case Op::Constant:
    case Op::X:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Neg:
    case Op::Pow:
    case Op::PowInt:
    case Op::PowRational:
    case Op::Abs:
    case Op::Cbrt:
    case Op::Erf:
    case Op::Erfc:
    case Op::Gamma:
    case Op::Lgamma:
    case Op::Hypot:
    case Op::Min:
    case Op::Max:
    case Op::Noise:
    case Op::Unoise:
    case Op::Round:
        break;
    }
    unnamedEnumValue("complex elementary function");
}
} // namespace

ExactComplex exactComplex(Op f, __float128 re, __float128 im)
{
    Scratch &s = scratch();
    setParts(s.z, re, im);
    evaluate(f, s);
    return exactOf(s);
}

ExactComplex exactComplexPow(__float128 re, __float128 im, __float128 powerRe, __float128 powerIm)
{
    Scratch &s = scratch();
    setParts(s.z, re, im);
    setParts(s.power, powerRe, powerIm);
    mpc_pow(s.w, s.z, s.power, MPC_RNDNN);
    return exactOf(s);
}

ExactComplex exactComplexPowRational(__float128 re, __float128 im, int p, int q)
{
    Scratch &s = scratch();
    setParts(s.z, re, im);
    // The logarithm at 64 more bits: its error, times p/q, is the relative
    // error of the power, and log |z| reaches 11,357 for the widest format.
    mpc_log(s.t, s.z, MPC_RNDNN);
    mpc_mul_si(s.t, s.t, p, MPC_RNDNN);
    mpc_div_ui(s.t, s.t, static_cast<unsigned long>(q), MPC_RNDNN);
    mpc_exp(s.w, s.t, MPC_RNDNN);
    return exactOf(s);
}
