#pragma once

#include <string>

#include "platform/Exceptions.h"

// A file that could not be written, named in the message:
// "Cannot write 'out.csv': access denied". ErrorCode is the I/O error code
// (TextFile.h) that the reason is chosen by, in the words of the error
// box's message for it: "File access denied" gives "access denied",
// "Invalid filename" "invalid filename", "I/O error 28" stays as it is.
class EWriteError : public Exception
{
  public:
    EWriteError(int code, const std::string &path);
    const int ErrorCode;
};

// Raises EWriteError(code, path) when a code was recorded (code != 0): the
// check after a step of writing the file `path`.
void checkWrite(int code, const std::string &path);
