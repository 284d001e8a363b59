#pragma once

#include "experiments/Mpfr.h"

// Real arithmetic of the built-in functions' compiled form in MPFR at a
// chosen precision, each operation correctly rounded to it: the operations
// builtInValue (TestFunctionImpl.h) uses. A zero divisor or an argument
// outside a domain sets `failed`.
class MpfrMath
{
  public:
    using Value = Mp;
    bool failed = false;

    explicit MpfrMath(mpfr_prec_t bits) : bits_(bits) {}

    Mp number(int n) const
    {
        Mp r(bits_);
        mpfr_set_si(r.get(), n, MPFR_RNDN);
        return r;
    }
    Mp add(const Mp &a, const Mp &b) const { return binary(mpfr_add, a, b); }
    Mp mul(const Mp &a, const Mp &b) const { return binary(mpfr_mul, a, b); }
    Mp div(const Mp &a, const Mp &b)
    {
        failed = failed || mpfr_zero_p(b.get());
        return binary(mpfr_div, a, b);
    }
    Mp abs(const Mp &a) const { return unary(mpfr_abs, a); }
    Mp sin(const Mp &a) const { return unary(mpfr_sin, a); }
    Mp cos(const Mp &a) const { return unary(mpfr_cos, a); }
    Mp exp(const Mp &a) const { return unary(mpfr_exp, a); }
    Mp atan(const Mp &a) const { return unary(mpfr_atan, a); }
    Mp log(const Mp &a)
    {
        failed = failed || mpfr_sgn(a.get()) <= 0;
        return unary(mpfr_log, a);
    }
    Mp sqrt(const Mp &a)
    {
        failed = failed || mpfr_sgn(a.get()) < 0;
        return unary(mpfr_sqrt, a);
    }

  private:
    template <typename F> Mp unary(F f, const Mp &a) const
    {
        Mp r(bits_);
        f(r.get(), a.get(), MPFR_RNDN);
        return r;
    }
    template <typename F> Mp binary(F f, const Mp &a, const Mp &b) const
    {
        Mp r(bits_);
        f(r.get(), a.get(), b.get(), MPFR_RNDN);
        return r;
    }

    mpfr_prec_t bits_;
};
