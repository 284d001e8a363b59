#pragma once

#include <cstdlib>
#include <locale.h>

// Converts a decimal number written with "." to the nearest extended value,
// whatever locale the application set (Qt sets the user's, whose decimal
// point strtold would otherwise expect). A value beyond the extended range
// gives infinity, one below it zero or a subnormal.
inline long double decimalToExtended(const char *text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text, nullptr, c);
}
