#pragma once

#include <cfloat>
#include <cmath>

#include "platform/Exceptions.h"

// Intermediate values are x87 extended numbers: 64-bit significand, 15-bit exponent.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "Slopewise needs long double to be the x87 extended format (x86-64 with GCC)");

// Floating-point faults are found by these checks where they can arise; the
// hardware traps stay masked, as Qt and the C library expect.
[[noreturn]] void raiseOverflow();
[[noreturn]] void raiseZeroDivide();
[[noreturn]] void raiseInvalidOp();

// Rounds an extended value to Double where the program stores, passes or
// returns one. A value beyond the Double range is an overflow, although the
// same value is no error while it is held in extended precision; values too
// small for a Double become subnormal or zero without an error.
inline double storeDouble(long double value)
{
    const double stored = static_cast<double>(value);
    if (!(std::fabs(stored) <= DBL_MAX)) [[unlikely]] {
        if (std::isnan(stored))
            raiseInvalidOp();
        raiseOverflow();
    }
    return stored;
}

// a / b in extended precision. b = 0 is a division by zero (0 / 0 an invalid
// operation); a quotient beyond the extended range is an overflow.
inline long double checkedDivide(long double a, long double b)
{
    if (b == 0) [[unlikely]] {
        if (a == 0 || std::isnan(a))
            raiseInvalidOp();
        raiseZeroDivide();
    }
    const long double q = a / b;
    if (std::isinf(q)) [[unlikely]]
        raiseOverflow();
    return q;
}

// Base-10 logarithm in extended precision: log10(0) is a division by zero,
// the logarithm of a negative number an invalid operation.
inline long double checkedLog10(long double x)
{
    if (x <= 0 || std::isnan(x)) [[unlikely]] {
        if (x == 0)
            raiseZeroDivide();
        raiseInvalidOp();
    }
    return std::log10(x);
}
