#include "batch/OptionNumbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {
[[noreturn]] void refuse(std::string_view option, const std::string &text, std::string_view what,
                         std::string_view which)
{
    std::string message = std::string(option) + ": '" + text + "' " + std::string(what);
    if (!which.empty())
        message += " (" + std::string(which) + ')';
    throw BadOption{std::move(message)};
}

// The extended value of `text`, read with "." or else with the user's
// separator; none when neither reads it.
std::optional<long double> extendedValue(const std::string &text)
{
    for (const char separator : {'.', DecimalSeparator()}) {
        try {
            return StrToFloat(text, separator);
        } catch (const EConvertError &) {
        }
    }
    return std::nullopt;
}

// Whether `text` is a number of the grammar whose exponent takes it beyond
// the extended range, which StrToFloat refuses: "1e99999".
bool beyondExtended(std::string_view text)
{
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos)
        return false;
    std::string_view exponent = text.substr(e + 1);
    while (!exponent.empty() && std::isspace(static_cast<unsigned char>(exponent.back())))
        exponent.remove_suffix(1);
    if (!exponent.empty() && exponent.front() == '+')
        exponent.remove_prefix(1);
    return !exponent.empty() &&
           exponent.find_first_not_of("0123456789") == std::string_view::npos &&
           extendedValue(std::string(text.substr(0, e)) + "e0").has_value();
}

// Whether the digits before the exponent hold one other than 0: the text
// names a number that is not zero.
bool namesNonZero(std::string_view text)
{
    const std::string_view digits = text.substr(0, text.find_first_of("eE"));
    return digits.find_first_of("123456789") != std::string_view::npos;
}
} // namespace

double optionNumber(std::string_view option, const std::string &text, std::string_view which)
{
    const std::optional<long double> value = extendedValue(text);
    if (!value && beyondExtended(text))
        refuse(option, text, "is too large: rounds to infinity", which);
    if (!value)
        refuse(option, text, "is not a number", which);
    const double stored = static_cast<double>(*value);
    if (std::isinf(stored))
        refuse(option, text, "is too large: rounds to infinity", which);
    if (stored == 0 && namesNonZero(text))
        refuse(option, text, "is too small: rounds to 0", which);
    return stored;
}

std::int32_t optionCount(std::string_view option, const std::string &text, std::string_view which,
                         std::string_view symbol)
{
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const std::string_view digits =
        std::string_view(text).substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        refuse(option, text, extendedValue(text) ? "is not a whole number" : "is not a number",
               which);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (text[0] == '-')
        value = -value;
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > most)
        throw BadOption{"option '" + std::string(option) + "' needs " + std::string(symbol) +
                        " from 1 to " + std::to_string(most) + ", not '" + text + "'"};
    return std::int32_t(value);
}
