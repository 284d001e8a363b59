#include "compute/WideReal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <locale.h>

// libquadmath's printf; GCC keeps its header where clang does not look.
#if __has_include(<quadmath.h>)
#include <quadmath.h>
#else
extern "C" int quadmath_snprintf(char *s, std::size_t size, const char *format, ...);
#endif

double log10AsDouble(WideReal value)
{
    // 2^1000 and its inverse are exact in binary128 and far from the
    // Double range's ends.
    constexpr WideReal kUp = 0x1p1000, kDown = 0x1p-1000;
    if (!(value > 0) || !wideFinite(value) || (value >= kDown && value <= kUp))
        return std::log10(static_cast<double>(value));
    int shift = 0;
    for (; value > kUp; shift += 1000)
        value *= kDown;
    for (; value < kDown; shift -= 1000)
        value *= kUp;
    return std::log10(static_cast<double>(value)) + shift * std::log10(2.0);
}

char *writeWide(char *at, WideReal value, int digits)
{
    // A Double's value (the formats up to x87 store Doubles) up to 17
    // digits: the Double's writer gives printf's text, faster.
    if (digits <= 17 && static_cast<WideReal>(static_cast<double>(value)) == value)
        return std::to_chars(at, at + kWideTextSize, static_cast<double>(value),
                             std::chars_format::general, digits)
            .ptr;
    // libquadmath writes the decimal point of the thread's locale (Qt sets
    // the user's, "," in German): this thread uses "C" while it writes.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t before = uselocale(c);
    const int length = quadmath_snprintf(at, kWideTextSize, "%.*Qg", digits, value);
    uselocale(before);
    return at + (length < 0 ? 0 : std::min(length, kWideTextSize - 1));
}

std::string wideText(WideReal value, int digits)
{
    char text[kWideTextSize];
    return std::string(text, writeWide(text, value, digits));
}
