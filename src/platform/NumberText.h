#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Conversions between numbers and their texts. Every function is pure: the
// decimal separator is an argument (see DecimalSeparator.h for the user's one).
//
// Real numbers are written from their exact binary value expanded to 18
// significant digits (rounded to nearest); that digit string is then cut to
// the digits a form needs, a half going away from zero. Zero, negative zero
// and values that round to zero show no sign. No form writes a thousands
// separator.

// General form, 15 significant digits, trailing zeros dropped; fixed notation
// for 0.0001 <= |x| < 1E15 after rounding, scientific otherwise.
// FloatToStr(0.00001, '.') gives "1E-5"; FloatToStr(1.0 / 3, '.') gives "0.333333333333333".
std::string FloatToStr(double value, char separator);

// Formats the values by the %W.Pf and %W.Pe conversions of `format` ("%%" writes "%").
// %f writes exactly P decimals (2 without .P), from 1E18 on the general form
// with 18 digits; %e writes P significant digits (at least 2, 15 without .P)
// and an exponent with sign and at least 3 digits. P above 18 acts as 18. The
// text is right-aligned with blanks to W characters and never cut.
// Format("%2.7f", {-0.8414709848078965}, '.') gives "-0.8414710";
// Format("%10.1e", {1.6667E-7}, '.') gives "  1.7E-007".
// Any other conversion or a missing value raises EConvertError.
std::string Format(std::string_view format, std::initializer_list<double> values, char separator);

// IntToStr(-12) gives "-12".
std::string IntToStr(std::int32_t value);

// Reads a real number: leading and trailing blanks, an optional sign, digits
// with an optional separator, an optional exponent. The value is returned in
// extended precision; storing it into a Double is the caller's step (and may
// overflow). A magnitude below the extended range reads 0; one above it raises,
// like any other text out of the grammar, EConvertError
// "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view text, char separator);

// Reads a 32-bit integer: leading blanks, then a signed decimal number or an
// unsigned hexadecimal one of at most 32 bits introduced by "$", "x", "X",
// "0x" or "0X" ("$FFFFFFFF" gives -1). Nothing may follow, not even a blank.
// Raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Removes leading and trailing characters with codes 0 to 32.
std::string Trim(std::string_view text);
