#pragma once

// MPFR's binary128 conversions take _Float128, which g++ 12 spells
// __float128 by itself and clang++ 14 does not know: the same type.
#if defined(__clang__)
#define _Float128 __float128
#endif
#define MPFR_WANT_FLOAT128 1
#include <mpfr.h>
#if defined(__clang__)
#undef _Float128
#endif

#include <utility>

// An MPFR number that owns its storage, kExactBits by default: the
// precision of the exact derivatives.
constexpr mpfr_prec_t kExactBits = 256;

// MPFR keeps constants such as pi in caches of the thread that computed
// them and frees them only when asked, so a worker thread that computed
// exact values would leave its caches behind when it ends. Every thread that
// makes an Mp holds one of these, which frees them at the thread's end.
struct MpfrThreadCaches
{
    ~MpfrThreadCaches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};
inline void holdMpfrThreadCaches()
{
    thread_local MpfrThreadCaches caches;
    (void)caches;
}

class Mp
{
  public:
    explicit Mp(mpfr_prec_t bits = kExactBits)
    {
        holdMpfrThreadCaches();
        mpfr_init2(v_, bits);
        mpfr_set_zero(v_, 1);
    }
    Mp(const Mp &other)
    {
        mpfr_init2(v_, mpfr_get_prec(other.v_));
        mpfr_set(v_, other.v_, MPFR_RNDN);
    }
    Mp(Mp &&other) noexcept
    {
        mpfr_init2(v_, mpfr_get_prec(other.v_));
        mpfr_swap(v_, other.v_);
    }
    Mp &operator=(const Mp &other)
    {
        if (this != &other)
            mpfr_set(v_, other.v_, MPFR_RNDN);
        return *this;
    }
    Mp &operator=(Mp &&other) noexcept
    {
        if (mpfr_get_prec(v_) == mpfr_get_prec(other.v_))
            mpfr_swap(v_, other.v_);
        else
            mpfr_set(v_, other.v_, MPFR_RNDN);
        return *this;
    }
    ~Mp() { mpfr_clear(v_); }

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

  private:
    mpfr_t v_;
};
