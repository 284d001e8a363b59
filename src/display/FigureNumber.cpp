#include "display/FigureNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
std::string special(double value)
{
    return std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF";
}
} // namespace

std::string figureNumber(double value, char separator)
{
    if (!std::isfinite(value))
        return special(value);
    if (value == 0)
        return "0";
    // Through <charconv>: no locale's decimal comma slips in or out.
    char text[40];
    char *end = text;
    for (int digits = 1; digits <= 3; ++digits) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                            digits - 1)
                  .ptr;
        double back = 0;
        std::from_chars(text, end, back);
        if (back == value)
            break;
    }
    // "1.80e-08": the exponent without its sign's plus and leading zeros;
    // then the mantissa without trailing zeros ("1.8E-8"), or from 1E-3 to
    // below 1E3 the plain decimal of as many digits ("0.0123", "4").
    const std::string_view written(text, std::size_t(end - text));
    const std::size_t e = written.find('e');
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1),
                    written.data() + written.size(), exponent);
    const bool plain = exponent >= -3 && exponent < 3;
    const int digits = int(std::count_if(written.begin(), written.begin() + std::ptrdiff_t(e),
                                         [](char c) { return c >= '0' && c <= '9'; }));
    std::string out = plain ? std::string(text, std::to_chars(text, text + sizeof text, value,
                                                              std::chars_format::fixed,
                                                              std::max(0, digits - 1 - exponent))
                                                    .ptr)
                            : std::string(written.substr(0, e));
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    for (char &c : out)
        if (c == '.')
            c = separator;
    return plain ? out : out + "E" + std::to_string(exponent);
}

std::string copiedNumber(double value)
{
    if (!std::isfinite(value))
        return special(value);
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    return std::string(text, written.ptr);
}

std::string wideFigureNumber(WideReal value, char separator)
{
    // Inside the Double range's normal numbers the value's Double has the
    // same three digits.
    constexpr WideReal kLargest = std::numeric_limits<double>::max(),
                       kSmallest = std::numeric_limits<double>::min();
    const WideReal size = wideAbs(value);
    if (!wideFinite(value) || size == 0 || (size >= kSmallest && size <= kLargest))
        return figureNumber(static_cast<double>(value), separator);
    // Beyond it: "1.97e+434" from three digits, trailing zeros dropped.
    const std::string written = wideText(value, 3);
    const std::size_t e = written.find('e');
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1),
                    written.data() + written.size(), exponent);
    std::string out = written.substr(0, e);
    for (char &c : out)
        if (c == '.')
            c = separator;
    return out + "E" + std::to_string(exponent);
}
