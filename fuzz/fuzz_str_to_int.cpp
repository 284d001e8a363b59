// StrToInt against the reference grammar. An accepted text: the reference
// accepts it with the same value, and IntToStr's text of the value reads
// back to it. A rejected text: the reference rejects it too, and the error
// is EConvertError naming the whole text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ReferenceGrammar.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::int32_t> expected = reference::integer(text);
    std::int32_t value;
    try {
        value = StrToInt(text);
    } catch (const EConvertError &error) {
        FUZZ_CHECK(messageIs(error, "'" + std::string(text) + "' is not a valid integer value"),
                   text);
        FUZZ_CHECK(!expected.has_value(), text);
        return 0;
    }
    FUZZ_CHECK(expected.has_value() && *expected == value, text);
    const std::string written = IntToStr(value);
    FUZZ_CHECK(reference::integer(written, false) == value, text);
    FUZZ_CHECK(StrToInt(written) == value, text);
    return 0;
}
