#pragma once

#include <cmath>
#include <cstdint>

// The nearest integer to an extended value, a tie going to the even integer
// (the standing rounding mode), as llrint gives it but without a library
// call: the plot step rounds four products per grid point.
//
// For a value below 2^52 in magnitude, adding 1.5 * 2^63 gives a sum
// between 2^63 and 2^64, where the 64-bit significand has no bits below the
// units: the addition itself rounds to an integer, and subtracting the
// constant again is exact. The integer then fits a Double exactly, whose
// conversion is a single instruction.
// nearestInteger(2.5L) gives 2, nearestInteger(-3.5L) gives -4.
inline std::int64_t nearestInteger(long double value)
{
    if (!(std::fabs(value) < 0x1p52L)) [[unlikely]]
        return std::llrint(value);
    constexpr long double shift = 0x1.8p63L;
    const long double rounded = (value + shift) - shift;
    return static_cast<std::int64_t>(static_cast<double>(rounded));
}
