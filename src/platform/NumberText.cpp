#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/CLocale.h"
#include "platform/Exceptions.h"

namespace {

// The most digits any form writes from a value's expansion.
constexpr int expandedDigits = 18;

// A magnitude as decimal digits: value = 0.digit[0]digit[1]... x 10^point, so
// `point` is the number of digits before the decimal point (0 or less below 1).
// Trailing zeros are not kept; count == 0 is zero.
struct Digits
{
    char digit[expandedDigits];
    int count;
    int point;

    char at(int index) const { return index >= 0 && index < count ? digit[index] : '0'; }
    bool isZero() const { return count == 0; }
};

void dropTrailingZeros(Digits &x)
{
    while (x.count > 0 && x.digit[x.count - 1] == '0')
        --x.count;
}

// The exact binary value of `magnitude` (finite, not negative) rounded to 18
// significant digits, ties to even. The precision form of to_chars is exact,
// so 1125899906842624.125 (2^50 + 1/8) gives 112589990684262412 and not ...13.
Digits expand(double magnitude)
{
    Digits x{};
    x.point = 1;
    if (magnitude == 0)
        return x;
    // "d.ddddddddddddddddde[+-]dd[d]"
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, magnitude,
                                       std::chars_format::scientific, expandedDigits - 1);
    x.digit[0] = text[0];
    std::memcpy(x.digit + 1, text + 2, expandedDigits - 1);
    const char *exponent = text + expandedDigits + 2; // just behind the 'e'
    const bool negativeExponent = *exponent == '-';
    int e = 0;
    std::from_chars(exponent + 1, written.ptr, e);
    x.point = (negativeExponent ? -e : e) + 1;
    x.count = expandedDigits;
    dropTrailingZeros(x);
    return x;
}

// Keeps the first `keep` digits (none or fewer when `keep` <= 0), a half going
// away from zero: 125 cut to 2 digits is 13, 999 cut to 2 is 10 with the point
// moved one place. A cut before the first digit leaves 0 or, from a half up, 1
// in the place just before it.
void cut(Digits &x, int keep)
{
    if (keep >= x.count)
        return;
    if (keep < 0) {
        x.count = 0;
        return;
    }
    const bool roundUp = x.digit[keep] >= '5';
    x.count = keep;
    if (!roundUp) {
        dropTrailingZeros(x);
        return;
    }
    int last = keep - 1;
    while (last >= 0 && x.digit[last] == '9')
        --last;
    if (last < 0) {
        x.digit[0] = '1';
        x.count = 1;
        ++x.point;
    } else {
        ++x.digit[last];
        x.count = last + 1;
    }
}

void appendExponent(std::string &out, int exponent, bool plusSign, int minDigits)
{
    if (exponent < 0)
        out += '-';
    else if (plusSign)
        out += '+';
    char text[8];
    const auto written = std::to_chars(text, text + sizeof text, std::abs(exponent));
    out.append(static_cast<std::size_t>(std::max(0, minDigits - int(written.ptr - text))), '0');
    out.append(text, written.ptr);
}

// Infinities and NaN cannot reach a text through a checked store; they are
// written the way the run-time library names them rather than as digits.
bool appendNonFinite(std::string &out, double value)
{
    if (std::isfinite(value))
        return false;
    out += std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    return true;
}

// The general form with `precision` significant digits: fixed notation for
// -3 <= point <= precision after rounding, scientific otherwise.
void appendGeneral(std::string &out, double value, int precision, char separator)
{
    if (appendNonFinite(out, value))
        return;
    Digits x = expand(std::fabs(value));
    cut(x, precision);
    if (x.isZero()) {
        out += '0';
        return;
    }
    if (std::signbit(value))
        out += '-';
    if (x.point < -3 || x.point > precision) {
        out += x.digit[0];
        if (x.count > 1) {
            out += separator;
            out.append(x.digit + 1, x.count - 1);
        }
        out += 'E';
        appendExponent(out, x.point - 1, false, 1);
    } else if (x.point <= 0) {
        out += '0';
        out += separator;
        out.append(-x.point, '0');
        out.append(x.digit, x.count);
    } else {
        for (int i = 0; i < x.point; ++i)
            out += x.at(i);
        if (x.count > x.point) {
            out += separator;
            out.append(x.digit + x.point, x.count - x.point);
        }
    }
}

// %.Pf: exactly `decimals` digits after the separator; from 1E18 on the
// general form with 18 digits.
void appendFixed(std::string &out, double value, int decimals, char separator)
{
    if (appendNonFinite(out, value))
        return;
    Digits x = expand(std::fabs(value));
    if (x.point > expandedDigits) {
        appendGeneral(out, value, expandedDigits, separator);
        return;
    }
    cut(x, x.point + decimals);
    if (!x.isZero() && std::signbit(value))
        out += '-';
    if (x.point <= 0)
        out += '0';
    for (int i = 0; i < x.point; ++i)
        out += x.at(i);
    if (decimals > 0) {
        out += separator;
        for (int j = 0; j < decimals; ++j)
            out += x.at(x.point + j);
    }
}

// %.Pe: "d.dddE+ddd" with `digits` (2 to 18) significant digits.
void appendScientific(std::string &out, double value, int digits, char separator)
{
    if (appendNonFinite(out, value))
        return;
    Digits x = expand(std::fabs(value));
    cut(x, digits);
    if (!x.isZero() && std::signbit(value))
        out += '-';
    out += x.at(0);
    out += separator;
    for (int i = 1; i < digits; ++i)
        out += x.at(i);
    out += 'E';
    appendExponent(out, x.isZero() ? 0 : x.point - 1, true, 3);
}

[[noreturn]] void raiseBadFormat(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) +
                        "' invalid or incompatible with argument");
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of decimal digits; -1 when there is none. Widths and precisions
// beyond a few digits are refused as a bad format rather than overflowing.
int readCount(std::string_view format, std::size_t &pos)
{
    const std::size_t start = pos;
    int count = 0;
    while (pos < format.size() && isDigit(format[pos])) {
        if (pos - start >= 6)
            raiseBadFormat(format);
        count = count * 10 + (format[pos++] - '0');
    }
    return pos == start ? -1 : count;
}

[[noreturn]] void raiseNotFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void raiseNotInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::string FloatToStr(double value, char separator)
{
    std::string out;
    appendGeneral(out, value, 15, separator);
    return out;
}

// Conversion letters may be upper case. Values beyond those the format uses
// are ignored.
std::string Format(std::string_view format, std::initializer_list<double> values, char separator)
{
    std::string out;
    out.reserve(format.size() + 16);
    const double *value = values.begin();
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, percent - pos));
        pos = percent + 1;
        if (pos < format.size() && format[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        const int width = readCount(format, pos);
        int precision = -1;
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            precision = std::max(0, readCount(format, pos));
        }
        if (pos >= format.size())
            raiseBadFormat(format);
        const char conversion = format[pos++];
        if (conversion != 'f' && conversion != 'F' && conversion != 'e' && conversion != 'E')
            raiseBadFormat(format);
        if (value == values.end())
            throw EConvertError("No argument for format '" + std::string(format) + "'");
        const std::size_t start = out.size();
        if (conversion == 'f' || conversion == 'F')
            appendFixed(out, *value++, precision < 0 ? 2 : std::min(precision, 18), separator);
        else
            appendScientific(out, *value++, precision < 0 ? 15 : std::clamp(precision, 2, 18),
                             separator);
        const std::size_t length = out.size() - start;
        if (width > 0 && length < std::size_t(width))
            out.insert(start, std::size_t(width) - length, ' ');
    }
    return out;
}

std::string IntToStr(std::int32_t value)
{
    char text[16];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The text is checked against the accepted grammar here and handed on as
// "[-]digits.digits[e[-]digits]" to strtold_l under the "C" conventions,
// which rounds it correctly to extended precision. A magnitude beyond the
// extended range is a conversion error; one below the smallest subnormal
// extended value reads 0.
long double StrToFloat(std::string_view text, char separator)
{
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size && text[pos] == ' ')
        ++pos;
    std::string plain;
    plain.reserve(size + 2);
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-')
            plain += '-';
        ++pos;
    }
    const std::size_t mantissa = pos;
    plain += '0'; // ".5" and "." read as "0.5" and "0."
    while (pos < size && isDigit(text[pos]))
        plain += text[pos++];
    if (pos < size && text[pos] == separator) {
        plain += '.';
        ++pos;
        while (pos < size && isDigit(text[pos]))
            plain += text[pos++];
    }
    if (pos == mantissa)
        raiseNotFloat(text);
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        const bool negative = pos < size && text[pos] == '-';
        if (pos < size && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (pos < size && isDigit(text[pos])) {
            plain += negative ? "e-" : "e";
            while (pos < size && isDigit(text[pos]))
                plain += text[pos++];
        }
    }
    while (pos < size && text[pos] == ' ')
        ++pos;
    if (pos != size)
        raiseNotFloat(text);
    const long double value = decimalToExtended(plain.c_str());
    if (std::isinf(value))
        raiseNotFloat(text);
    return value;
}

// "$FFFFFFFF" gives -1. A hexadecimal prefix without digits ("$", "0x") is no number.
std::int32_t StrToInt(std::string_view text)
{
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size && text[pos] == ' ')
        ++pos;
    if (pos == size)
        raiseNotInteger(text);
    const char first = text[pos];
    const bool zeroX =
        first == '0' && pos + 1 < size && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
    if (first == '$' || first == 'x' || first == 'X' || zeroX) {
        pos += zeroX ? 2 : 1;
        if (pos == size)
            raiseNotInteger(text);
        std::uint64_t bits = 0;
        for (; pos < size; ++pos) {
            const char c = text[pos];
            int digit;
            if (isDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                raiseNotInteger(text);
            bits = bits * 16 + digit;
            if (bits > 0xFFFFFFFFu)
                raiseNotInteger(text);
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    const bool negative = first == '-';
    if (first == '+' || first == '-')
        ++pos;
    if (pos == size)
        raiseNotInteger(text);
    std::int64_t magnitude = 0;
    for (; pos < size; ++pos) {
        if (!isDigit(text[pos]))
            raiseNotInteger(text);
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > 2147483648)
            raiseNotInteger(text);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647)
        raiseNotInteger(text);
    return static_cast<std::int32_t>(value);
}

std::string Trim(std::string_view text)
{
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}
