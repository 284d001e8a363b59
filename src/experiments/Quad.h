#pragma once

// GCC's binary128 library. GCC keeps quadmath.h among its own headers, where
// clang does not look; for clang the few declarations the engine uses are
// repeated here (the same C interface, the same library).
#if __has_include(<quadmath.h>)
#include <quadmath.h>
#else
typedef _Complex float __attribute__((mode(TC))) __complex128;
extern "C" {
__float128 sinq(__float128);
__float128 cosq(__float128);
__float128 tanq(__float128);
__float128 expq(__float128);
__float128 logq(__float128);
__float128 sqrtq(__float128);
__float128 powq(__float128, __float128);
__float128 fabsq(__float128);
__float128 ldexpq(__float128, int);
__float128 nextafterq(__float128, __float128);
int finiteq(__float128);
__float128 strtoflt128(const char *, char **);
__complex128 csinq(__complex128);
__complex128 ccosq(__complex128);
__complex128 ctanq(__complex128);
__complex128 cexpq(__complex128);
__complex128 clogq(__complex128);
__complex128 csqrtq(__complex128);
__complex128 cpowq(__complex128, __complex128);
// The expressions' further functions.
__float128 atanq(__float128);
__float128 asinq(__float128);
__float128 acosq(__float128);
__float128 sinhq(__float128);
__float128 coshq(__float128);
__float128 tanhq(__float128);
__float128 asinhq(__float128);
__float128 acoshq(__float128);
__float128 atanhq(__float128);
__float128 expm1q(__float128);
__float128 log1pq(__float128);
__float128 log2q(__float128);
__float128 log10q(__float128);
__float128 cbrtq(__float128);
__float128 erfq(__float128);
__float128 erfcq(__float128);
__float128 tgammaq(__float128);
__float128 lgammaq(__float128);
__float128 atan2q(__float128, __float128);
__float128 hypotq(__float128, __float128);
__complex128 catanq(__complex128);
__complex128 casinq(__complex128);
__complex128 cacosq(__complex128);
__complex128 csinhq(__complex128);
__complex128 ccoshq(__complex128);
__complex128 ctanhq(__complex128);
__complex128 casinhq(__complex128);
__complex128 cacoshq(__complex128);
__complex128 catanhq(__complex128);
}
#define FLT128_MANT_DIG 113
#endif
