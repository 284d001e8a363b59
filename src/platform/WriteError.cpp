#include "platform/WriteError.h"

namespace {
std::string reason(int code)
{
    std::string text = EInOutError::messageFor(code);
    if (text.starts_with("File "))
        text.erase(0, 5);
    // A capital that starts a word, not one of "I/O".
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}
} // namespace

EWriteError::EWriteError(int code, const std::string &path)
    : Exception("Cannot write '" + path + "': " + reason(code)), ErrorCode(code)
{
}

void checkWrite(int code, const std::string &path)
{
    if (code != 0)
        throw EWriteError(code, path);
}
