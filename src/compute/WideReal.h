#pragma once

#include <string>

// A measured value or error of an experiment: binary128 (GCC's __float128),
// which holds every format's D exactly and errors far beyond the Double
// range (the error of exp(1000*x) at x = 1 in binary128 is near 3E418 at
// h = 1E-12 and 3E436 at h = 1E-3).
// The project builds without -Wconversion, so a WideReal handed to a
// Double narrows silently (1E434 becomes inf): take logarithms with
// log10AsDouble and convert the logarithm.
using WideReal = __float128;

// |value|.
inline WideReal wideAbs(WideReal value)
{
    return value < 0 ? -value : value;
}

// Neither infinite nor NaN (value - value is NaN for both).
inline bool wideFinite(WideReal value)
{
    return value - value == 0;
}

// log10(value) as a Double for value > 0 (-inf at 0, NaN below it, +inf
// at +inf). Within 2^+-1000 it is std::log10 of the value rounded to
// Double, so that a value stored from a Double has the logarithm it had as
// a Double; beyond, the value is scaled by powers of 2 into that range
// first.
double log10AsDouble(WideReal value);

// Room for writeWide's text: 36 digits, sign, point and "e+4932".
constexpr int kWideTextSize = 48;

// value with `digits` significant digits (1 to 36) in the form of
// printf's %g, trailing zeros left out ("1.5"; the binary128 value nearest
// -2.25E500 with 36: "-2.2499999999999999999999999999999999e+500"), "."
// always whatever the locale; `at` has room for kWideTextSize
// characters. Returns the end. A Double's value with up to 17 digits is
// written exactly as std::to_chars writes the Double.
char *writeWide(char *at, WideReal value, int digits);

// writeWide's text as a string.
std::string wideText(WideReal value, int digits);
