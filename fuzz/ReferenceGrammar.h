#pragma once

// A second, deliberately simple reading of the number texts, written apart
// from src/platform so that the fuzz targets can compare the two. It works
// on the characters one rule at a time and keeps only what the comparison
// needs; it is not fast and converts no value it cannot convert exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether a real number that a grammar accepted lies within the extended range.
enum class Range {
    Inside,
    Beyond,
    Unknown, // so close to the largest extended value that only the digits beyond the 17th decide
};

// A real number text taken apart: value = (negative ? -1 : 1) x significant x 10^exponent,
// `significant` without leading or trailing zeros ("" for zero).
struct RealText
{
    bool negative = false;
    bool mantissaDigits = false; // any digit before the exponent
    std::string significant;
    long long exponent = 0;

    // The power of ten of the leading digit: 1234 gives 3, 0.05 gives -2.
    long long leadingPower() const
    {
        return exponent + static_cast<long long>(significant.size()) - 1;
    }

    // The largest extended value is 1.18973149535723176502e4932; a value
    // rounds to infinity from about 1.18973149535723176505e4932 on.
    Range range() const
    {
        if (significant.empty() || leadingPower() < 4932)
            return Range::Inside;
        if (leadingPower() > 4932)
            return Range::Beyond;
        std::string first17 = significant.substr(0, 17);
        first17.resize(17, '0');
        if (first17 < "11897314953572317")
            return Range::Inside;
        if (first17 > "11897314953572317")
            return Range::Beyond;
        return Range::Unknown;
    }

    // The correctly rounded extended value when it can be formed exactly:
    // at most 19 significant digits (an exact 64-bit integer) and a power
    // of ten up to 10^27 (5^27 < 2^64, so exact too); one multiplication or
    // division of two exact values rounds once, correctly.
    std::optional<long double> exactValue() const
    {
        if (significant.empty())
            return negative ? -0.0L : 0.0L;
        if (significant.size() > 19 || exponent > 27 || exponent < -27)
            return std::nullopt;
        std::uint64_t digits = 0;
        for (char c : significant)
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        long double power = 1;
        for (long long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
            power *= 10;
        const long double magnitude = exponent < 0 ? static_cast<long double>(digits) / power
                                                   : static_cast<long double>(digits) * power;
        return negative ? -magnitude : magnitude;
    }
};

// Collects digits into a RealText: `before` are the digits before the
// point, `after` those behind it, `power` the exponent's value.
inline void collect(RealText &real, std::string_view before, std::string_view after,
                    long long power)
{
    std::string all = std::string(before) + std::string(after);
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos)
        return; // zero
    const std::size_t last = all.find_last_not_of('0');
    real.significant = all.substr(first, last - first + 1);
    real.exponent = power - static_cast<long long>(after.size()) +
                    static_cast<long long>(all.size() - 1 - last);
}

// The value of an exponent's digits, held at a bound far beyond any range
// so that a long run of digits cannot overflow.
inline long long exponentValue(std::string_view digits)
{
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > 1000000000)
            value = 1000000000;
    }
    return value;
}

// Walks a text from its start, one part of a number after the other.
struct Scanner
{
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos == text.size(); }
    bool take(char c)
    {
        if (atEnd() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }
    void skipBlanks()
    {
        while (take(' ')) {
        }
    }
    // An optional sign; true for "-".
    bool sign() { return !take('+') && take('-'); }
    std::string_view digits()
    {
        const std::size_t start = pos;
        while (!atEnd() && isDigit(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }
};

// Digits, the separator and digits, an exponent letter with an optional
// sign and digits (at least one when `exponentDigits`). Nothing when the
// exponent needs digits it lacks or when `needsMantissa` and there are no
// digits and no separator before it.
inline std::optional<RealText> realBody(Scanner &scan, bool negative, char separator,
                                        bool needsMantissa, bool exponentDigits)
{
    RealText real;
    real.negative = negative;
    const std::string_view before = scan.digits();
    const bool point = scan.take(separator);
    const std::string_view after = point ? scan.digits() : std::string_view();
    if (needsMantissa && before.empty() && !point)
        return std::nullopt;
    long long power = 0;
    if (scan.take('E') || scan.take('e')) {
        const bool negativePower = scan.sign();
        const std::string_view digits = scan.digits();
        if (exponentDigits && digits.empty())
            return std::nullopt;
        power = negativePower ? -exponentValue(digits) : exponentValue(digits);
    }
    real.mantissaDigits = !before.empty() || !after.empty();
    collect(real, before, after, power);
    return real;
}

// The StrToFloat grammar of a field text: blanks, sign, digits, the
// separator and digits (at least one digit or the separator), an exponent
// letter with an optional sign and optional digits, blanks. The range is
// not checked here.
inline std::optional<RealText> fieldReal(std::string_view text, char separator)
{
    Scanner scan{text};
    scan.skipBlanks();
    const bool negative = scan.sign();
    std::optional<RealText> real = realBody(scan, negative, separator, true, false);
    scan.skipBlanks();
    return real && scan.atEnd() ? real : std::nullopt;
}

// The real token of a parameter file: sign, digits, "." and digits, an
// exponent letter with an optional sign and at least one digit; no blanks.
// Every part may be missing except that a sign needs something after it.
inline std::optional<RealText> fileReal(std::string_view token)
{
    Scanner scan{token};
    const bool negative = scan.sign();
    if (scan.atEnd() && scan.pos > 0)
        return std::nullopt; // a sign alone
    std::optional<RealText> real = realBody(scan, negative, '.', false, true);
    return real && scan.atEnd() ? real : std::nullopt;
}

// The StrToInt grammar: leading blanks (when `blanks`), then a signed
// decimal number within 32 bits, or an unsigned hexadecimal one behind "$",
// "x", "X", "0x" or "0X" of at most 32 bits, whose bits make the value.
inline std::optional<std::int32_t> integer(std::string_view text, bool blanks = true)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (blanks)
        while (i < n && text[i] == ' ')
            ++i;
    std::size_t hexStart = std::string_view::npos;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        hexStart = i + 1;
    else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart != std::string_view::npos) {
        if (hexStart == n)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t j = hexStart; j < n; ++j) {
            const int digit = hexValue(text[j]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == n)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (std::size_t j = i; j < n; ++j) {
        if (!isDigit(text[j]))
            return std::nullopt;
        magnitude = magnitude * 10 + (text[j] - '0');
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace reference
