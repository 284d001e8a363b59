// The parameter-file reader over a memory file, in the order Open uses it:
// a real, a real, an integer, a real, the rest of the line, one check.
//
// A simple model of the token rules predicts, from the bytes alone, how it
// ends (four values, "Invalid numeric input" or "Floating point overflow";
// nothing else may come out), the values stored, and how many bytes the
// reader takes: never more than its four tokens and the rest of that line.
//
// An input whose first byte has its top bit set starts with 16344 to 16407
// blanks (bit 6 set: NUL bytes) instead, so that its tokens meet the edge
// of the reader's buffer.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "FuzzCheck.h"
#include "ReferenceGrammar.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

constexpr std::size_t kReaderBuffer = 16384;

enum class Outcome {
    Values,
    InvalidInput,
    Overflow,
};

struct Result
{
    Outcome outcome = Outcome::Values;
    double x0 = 0, x1 = 0, h = 0;
    std::int32_t nGrid = 0;
    std::uint64_t consumed = 0;
};

// The token rules, one byte at a time.
class Model
{
  public:
    explicit Model(std::string_view bytes) : m_bytes(bytes)
    {
        // Ctrl-Z ends the data as the physical end does.
        m_end = std::min(bytes.find('\x1a'), bytes.size());
    }

    // False when a real lies so close to the edge of the extended range
    // that the model cannot tell on which side it is.
    bool run(Result &result)
    {
        if (!real(result.x0, result) || result.outcome == Outcome::Overflow)
            return done(result);
        if (!real(result.x1, result) || result.outcome == Outcome::Overflow)
            return done(result);
        const std::string_view n = token(32);
        if (!n.empty()) {
            const std::optional<std::int32_t> value = reference::integer(n, false);
            m_invalid |= !value;
            result.nGrid = value.value_or(0);
        }
        if (!real(result.h, result) || result.outcome == Outcome::Overflow)
            return done(result);
        // The rest of the line: up to and including a CR and an LF right after it.
        while (m_pos < m_end) {
            if (m_bytes[m_pos++] == '\r') {
                if (m_pos < m_end && m_bytes[m_pos] == '\n')
                    ++m_pos;
                break;
            }
        }
        if (m_invalid)
            result.outcome = Outcome::InvalidInput;
        return done(result);
    }

  private:
    bool done(Result &result)
    {
        result.consumed = m_pos;
        return m_known;
    }

    std::string_view token(std::size_t limit)
    {
        while (m_pos < m_end && static_cast<unsigned char>(m_bytes[m_pos]) <= ' ')
            ++m_pos;
        const std::size_t start = m_pos;
        while (m_pos < m_end &&
               m_pos - start<limit &&static_cast<unsigned char>(m_bytes[m_pos])> ' ')
            ++m_pos;
        return m_bytes.substr(start, m_pos - start);
    }

    // Reads a real token and stores it into `target`; an overflow ends the model.
    bool real(double &target, Result &result)
    {
        const std::string_view text = token(64);
        if (text.empty())
            return true; // end of the data: 0
        const std::optional<reference::RealText> parsed = reference::fileReal(text);
        if (!parsed) {
            m_invalid = true;
            return true;
        }
        if (!parsed->mantissaDigits)
            return true; // "." or "E5": no digits to convert, 0
        switch (parsed->range()) {
        case reference::Range::Beyond:
            // Too large for any store while the leading digit stands below
            // 10^5120; invalid from there on.
            if (parsed->leadingPower() >= 5120)
                m_invalid = true;
            else
                result.outcome = Outcome::Overflow;
            return true;
        case reference::Range::Unknown:
            m_known = false;
            return false;
        case reference::Range::Inside:
            break;
        }
        // Exact where the model can form the value itself; otherwise the
        // field conversion, a separate reading of the same digits.
        long double value;
        if (const std::optional<long double> exact = parsed->exactValue()) {
            value = *exact;
        } else {
            try {
                value = StrToFloat(text, '.');
            } catch (const EConvertError &) {
                propertyFailed("StrToFloat refuses a real token in range", m_bytes);
            }
        }
        try {
            target = storeDouble(value);
        } catch (const EOverflow &) {
            result.outcome = Outcome::Overflow;
        }
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_end;
    std::size_t m_pos = 0;
    bool m_invalid = false;
    bool m_known = true;
};

Result readAsOpenDoes(int fd, std::uint64_t &fileOffset)
{
    Result result;
    TextReader reader(fd);
    try {
        result.x0 = storeDouble(reader.ReadReal());
        result.x1 = storeDouble(reader.ReadReal());
        result.nGrid = reader.ReadInteger();
        result.h = storeDouble(reader.ReadReal());
        reader.SkipLine();
        reader.Check();
    } catch (const EOverflow &) {
        result.outcome = Outcome::Overflow;
    } catch (const EInOutError &error) {
        if (error.ErrorCode != 106 || std::string(error.what()) != "Invalid numeric input")
            propertyFailed("an I/O error other than invalid numeric input", error.what());
        result.outcome = Outcome::InvalidInput;
    }
    result.consumed = reader.consumed();
    fileOffset = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_CUR));
    return result;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

int memoryFile()
{
    static const int fd = ::memfd_create("parameters", MFD_CLOEXEC);
    if (fd < 0)
        propertyFailed("memfd_create", std::strerror(errno));
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (size > 0 && (data[0] & 0x80)) {
        const std::size_t padding = kReaderBuffer - 40 + (data[0] & 0x3F);
        bytes.replace(0, 1, padding, (data[0] & 0x40) ? '\0' : ' ');
    }

    const int fd = memoryFile();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        propertyFailed("writing the memory file", std::strerror(errno));

    std::uint64_t fileOffset = 0;
    const Result read = readAsOpenDoes(fd, fileOffset);
    Result expected;
    if (!Model(bytes).run(expected))
        return 0;

    FUZZ_CHECK(read.outcome == expected.outcome, bytes);
    FUZZ_CHECK(read.consumed == expected.consumed, bytes);
    FUZZ_CHECK(fileOffset <= read.consumed + kReaderBuffer, bytes);
    // Every value stored, an invalid token's as 0.
    FUZZ_CHECK(sameBits(read.x0, expected.x0), bytes);
    FUZZ_CHECK(sameBits(read.x1, expected.x1), bytes);
    FUZZ_CHECK(read.nGrid == expected.nGrid, bytes);
    FUZZ_CHECK(sameBits(read.h, expected.h), bytes);
    return 0;
}
