#include "compute/MainWindowSine.h"

#include <cmath>
#include <cstdint>

#include "platform/FloatChecks.h"

namespace {
// An extended number from its 15-bit biased exponent field and its 64-bit
// significand (explicit leading bit): significand * 2^(exponent - 16383 - 63).
long double extendedFromBits(int exponentField, std::uint64_t significand)
{
    return std::ldexp(static_cast<long double>(significand), exponentField - 16383 - 63);
}

// The extended numbers nearest 2 pi and pi, both slightly above them.
const long double kTwoPi = extendedFromBits(0x4001, 0xC90FDAA22168C235);
const long double kPi = extendedFromBits(0x4000, 0xC90FDAA22168C235);

// Beyond this magnitude the x87 sine and cosine leave their argument alone
// and the result is 0.
constexpr double kTrigLimit = 0x1p63;

// x modulo the extended 2 pi: the quotient truncated toward zero, n * 2 pi
// formed as (n * 2) * pi and rounded once, the remainder rounded to extended
// and then to Double. Odd in x. Beyond about 5.8e19 the quotient has no
// fraction left and the result is only the rounding residue.
double reduced(double x)
{
    const long double q = x / kTwoPi;
    const long double n = std::trunc(q);
    const long double m = (n * 2.0L) * kPi;
    const long double r = x - m;
    return static_cast<double>(r);
}
} // namespace

double SinMod2Pi(double x)
{
    const double r = reduced(x);
    if (std::fabs(r) >= kTrigLimit)
        return 0;
    // glibc's sinl reduces its argument exactly, so it is the extended sine
    // of r to the last bit, where the bare FSIN instruction loses digits
    // near multiples of pi.
    return static_cast<double>(std::sin(static_cast<long double>(r)));
}

double CosMod2Pi(double x)
{
    const double r = reduced(x);
    if (std::fabs(r) >= kTrigLimit)
        return 0;
    return static_cast<double>(std::cos(static_cast<long double>(r)));
}

double F(double x)
{
    return SinMod2Pi(x);
}

double G1(double x)
{
    return CosMod2Pi(x);
}

double G2(double x)
{
    return -SinMod2Pi(x);
}
