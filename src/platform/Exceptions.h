#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// The failures that end a command. Message() is the text that the error box
// shows (the box adds its full stop). Nothing in the program catches them
// except the dispatch of a window event.
class Exception : public std::runtime_error
{
  public:
    explicit Exception(const std::string &message) : std::runtime_error(message), m_message(message)
    {
    }
    // The whole message. what() is a C string and ends at a NUL byte, which
    // a field text quoted in the message may hold.
    const std::string &Message() const { return m_message; }

  private:
    std::string m_message;
};

// Ends a command silently: the dispatch drops it without a box.
class EAbort : public Exception
{
  public:
    EAbort() : Exception("Operation aborted") {}
};

// A text that is not a number of the required form.
class EConvertError : public Exception
{
  public:
    using Exception::Exception;
};

// A failed step of a text file. ErrorCode is the code the message is chosen by.
class EInOutError : public Exception
{
  public:
    explicit EInOutError(int code) : Exception(messageFor(code)), ErrorCode(code) {}
    const int ErrorCode;

    // messageFor(2) gives "File not found", messageFor(32) gives "I/O error 32".
    static std::string messageFor(int code);
};

class EOutOfMemory : public Exception
{
  public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class ERangeError : public Exception
{
  public:
    ERangeError() : Exception("Range check error") {}
};

// Floating-point faults, raised by the explicit checks of FloatChecks.h.
class EMathError : public Exception
{
  public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError
{
  public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError
{
  public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError
{
  public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// The message of an exception as the error box takes it: the whole message
// of our own exceptions (a NUL byte included), "Out of memory" for a failed
// allocation, what() otherwise.
std::string errorMessage(const std::exception &error);

// The text the error box shows for a message (UTF-8): a full stop is
// appended when the message is not empty and its last character's code is
// above that of "." ("Invalid numeric input" gains one, "x." and "(y)" do not).
std::string withFullStop(std::string message);
