#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

// A property that failed: prints what was expected and stops the fuzzer,
// which then keeps the input as a crash file.
[[noreturn]] inline void propertyFailed(const char *what, std::string_view input)
{
    std::fprintf(stderr, "property failed: %s\ninput (%zu bytes): '", what, input.size());
    // A long input shows its start and its end.
    const std::size_t shown = 400;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input.size() > shown && i == shown / 4) {
            std::fprintf(stderr, "'...'");
            i = input.size() - shown * 3 / 4;
        }
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c >= 32 && c < 127 && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fputs("'\n", stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, input)                                                               \
    do {                                                                                           \
        if (!(condition))                                                                          \
            propertyFailed(#condition, input);                                                     \
    } while (false)

// The whole message, a NUL byte from the text included.
inline bool messageIs(const Exception &error, const std::string &message)
{
    return error.Message() == message;
}
