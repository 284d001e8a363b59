// StrToFloat against the reference grammar, with "." and "," as separator.
//
// An accepted text: the reference grammar accepts it too, its value is the
// exact one where that can be formed independently, and once stored into a
// Double its FloatToStr text reads back to a Double with the same text
// (exactly the same Double for an integer below 1E15). A rejected text: the
// reference rejects it as well, or its value lies beyond the extended range,
// and the error is EConvertError naming the whole text.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ReferenceGrammar.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

namespace {

bool sameValue(long double a, long double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

void checkStored(double stored, char separator, std::string_view input)
{
    const std::string text = FloatToStr(stored, separator);
    FUZZ_CHECK(reference::fieldReal(text, separator).has_value(), input);
    long double again = 0;
    try {
        again = StrToFloat(text, separator);
    } catch (const EConvertError &) {
        propertyFailed("FloatToStr text is not read back", input);
    }
    const double reread = storeDouble(again); // a 15-digit text stays in range
    FUZZ_CHECK(FloatToStr(reread, separator) == text, input);
    // 15 significant digits: off by at most half a unit of the 15th digit.
    FUZZ_CHECK(std::fabs(reread - stored) <= 5.5e-15 * std::fabs(stored) + DBL_TRUE_MIN, input);
    if (std::fabs(stored) < 1e15 && stored == std::trunc(stored))
        FUZZ_CHECK(reread == stored, input);
}

void checkWith(std::string_view text, char separator)
{
    const std::optional<reference::RealText> expected = reference::fieldReal(text, separator);
    long double value = 0;
    try {
        value = StrToFloat(text, separator);
    } catch (const EConvertError &error) {
        FUZZ_CHECK(
            messageIs(error, "'" + std::string(text) + "' is not a valid floating point value"),
            text);
        FUZZ_CHECK(!expected || expected->range() != reference::Range::Inside, text);
        return;
    }
    FUZZ_CHECK(expected.has_value(), text);
    FUZZ_CHECK(expected->range() != reference::Range::Beyond, text);
    FUZZ_CHECK(std::isfinite(value), text);
    if (const std::optional<long double> exact = expected->exactValue())
        FUZZ_CHECK(sameValue(value, *exact), text);
    FUZZ_CHECK(std::signbit(value) == expected->negative, text);
    if (expected->significant.empty())
        FUZZ_CHECK(value == 0, text);
    else if (expected->leadingPower() > -4950) // above the smallest subnormal extended value
        FUZZ_CHECK(value != 0, text);
    double stored;
    try {
        stored = storeDouble(value);
    } catch (const EOverflow &) {
        FUZZ_CHECK(std::fabs(value) > DBL_MAX, text);
        return;
    }
    checkStored(stored, separator, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkWith(text, '.');
    checkWith(text, ',');
    return 0;
}
