#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The numbers of the batch command's own options (--sweep-h, --h-from,
// --h-to, --along-x, --h), read with "." or the user's decimal separator.
// A value that is no such number is refused, naming the option and the
// value, with exit status 64.

// A problem the user can mend in the options: its message (without the
// program's name) and exit 64.
struct BadOption
{
    std::string message;
};

// The Double that `text` gives, read with "." or else with the user's
// separator. Raises BadOption, with `which` (when given) in parentheses:
//   optionNumber("--h", "abc") "--h: 'abc' is not a number";
//   optionNumber("--h", "1e-400") "--h: '1e-400' is too small: rounds to 0";
//   optionNumber("--h", "1e400") "--h: '1e400' is too large: rounds to
//   infinity".
// "nan" and "inf" are no numbers; a subnormal value is taken.
double optionNumber(std::string_view option, const std::string &text, std::string_view which = {});

// The whole number, from 1 to 2147483647, that `text` gives in decimal
// digits with an optional sign. Raises BadOption: "1e3" and "4.5" are
// numbers but not whole ones ("--along-x: '1e3' is not a whole number
// (WHICH)"); "0", "-4" and "2147483648" are out of range ("option
// '--along-x' needs SYMBOL from 1 to 2147483647, not '0'").
std::int32_t optionCount(std::string_view option, const std::string &text, std::string_view which,
                         std::string_view symbol);
