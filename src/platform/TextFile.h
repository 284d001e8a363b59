#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text files of the run-time library: the I/O error codes, a reader of
// numbers separated by blanks and line ends, and a writer that keeps a
// file's old contents when writing it fails.
//
// A failing step records an I/O error code; a check raises EInOutError with
// that code. The codes follow the run-time library's meanings: 2 file not
// found, 3 invalid file name, 4 too many open files, 5 access denied, 106
// invalid numeric input; any other system error passes through with its own
// number (a full disk gives 28, "I/O error 28").

// The code for a failed system call by the meaning of errno:
// ioErrorCode(ENOENT) gives 2, ioErrorCode(EROFS) gives 5, ioErrorCode(ENOSPC) gives 28.
int ioErrorCode(int errnoValue);

// As ioErrorCode, for a call on `path`: a missing file whose folder is
// missing too is an invalid name (3), and so is the empty name.
int ioErrorCode(int errnoValue, const std::string &path);

// Raises EInOutError(code) when a code was recorded (code != 0).
void checkInOut(int code);

// True only for an existing file (a symbolic link to one included); false
// for a folder, a device, a missing name.
bool FileExists(const std::string &path);

// An open file descriptor, closed when the object goes out of scope.
class FileHandle
{
  public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle &&other) noexcept : m_fd(other.release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();

    int fd() const { return m_fd; }
    int release();
    // Closes now; returns the I/O error code of closing (0 when it went well).
    int close();

  private:
    int m_fd = -1;
};

// Opens `path` for reading; on failure `code` receives the I/O error code
// and the handle is empty.
FileHandle openForReading(const std::string &path, int &code);

// Reads numbers from a file descriptor, which it does not own, through a
// buffer of fixed size: however long the file, it reads only as far as the
// numbers it is asked for (plus at most one buffer).
//
// Reading one number: characters with codes 0 to 32 are skipped, line ends
// included; Ctrl-Z (26) or the physical end ends the data, and a number
// asked for after it reads 0 without an error. The token is the following
// run of characters above code 32, at most 64 long for a real and 32 for an
// integer (the rest of a longer run is the next token). An invalid token
// records code 106, reads 0, and reading goes on.
class TextReader
{
  public:
    explicit TextReader(int fd) : m_fd(fd) {}

    // Real token: an optional sign; digits; optionally "." and digits;
    // optionally "E" or "e", an optional sign and at least one digit. The
    // point is always ".". "5." reads 5, ".5" 0.5, "." and "E5" read 0; a
    // sign alone is invalid. The value is the token's correctly rounded
    // extended number. A value beyond the extended range reads as an
    // infinity of its sign, too large for any store, while its decimal
    // exponent (that of its leading digit: 1E4940 and 100E4938 have 4940)
    // stays below 5120; from 5120 on the token is invalid. Storing the value
    // into a Double is the caller's step (storeDouble, which may overflow).
    long double ReadReal();

    // Integer token: the StrToInt syntax, a signed decimal number within the
    // 32-bit range or a hexadecimal one ("$1F4" reads 500); "500.0" and
    // "5E2" are invalid.
    std::int32_t ReadInteger();

    // Skips the rest of the current line, up to and including the next CR
    // and an LF right after it; stops at the end of the data.
    void SkipLine();

    // Raises EInOutError for a code recorded since the last check, and clears it.
    void Check();

    // The code recorded since the last check, 0 for none.
    int IOResult() const { return m_ioResult; }

    // How many bytes the reads so far have taken from the descriptor; the
    // buffer may hold more that was read ahead but not taken.
    std::uint64_t consumed() const { return m_bufferStart + m_pos; }

  private:
    static constexpr int kEnd = -1;
    static constexpr std::size_t kRealTokenLength = 64;
    static constexpr std::size_t kIntegerTokenLength = 32;

    int peek();
    void skipBlanks();
    std::string_view readToken(char *token, std::size_t limit);
    void record(int code);

    int m_fd;
    int m_ioResult = 0;
    bool m_atEnd = false;
    std::uint64_t m_bufferStart = 0; // bytes taken before the buffer's first one
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    std::array<char, 16384> m_buffer;
};

// A new version of a file, written in pieces and put in place of the old
// one only by commit(): until then, and whenever a step fails, the old file
// stays as it was and no half-written file is left under its name (see
// replaceFileContents for the ways a file is replaced). A replacement that
// is never committed is removed. Descriptors it opens are numbered 3 or
// above and closed on exec. Each step returns the I/O error code, 0 when it
// went well.
class FileReplacement
{
  public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Checks that `path` may be written and, where it can, opens the new
    // file beside it.
    int open(const std::string &path);
    // Adds bytes to the new contents; a file that is written in place
    // keeps them in memory until commit(), a device takes them at once.
    int write(std::string_view bytes);
    // Syncs the new file and renames it over the old one.
    int commit();

  private:
    enum class Way { None, Temporary, InPlace, Device };
    void discard();

    Way m_way = Way::None;
    bool m_exists = false;
    std::string m_target;    // the file replaced, a symbolic link resolved
    std::string m_temporary; // the new file beside it
    std::string m_held;      // the bytes of a file written in place
    FileHandle m_file;
};

// Replaces the contents of the file `path` by `bytes`, creating it when it
// does not exist, and returns the I/O error code (0 when it went well).
//
// A failed write never destroys the old contents, and a file that is
// replaced stays the file it was. Where a new file can take the old one's
// place unchanged (the old file has one name, no extended attributes, an
// owner, group and mode the new file can take, and its folder may be
// written), the bytes go to a new file in the same folder, which is written
// whole and synced, and only then renamed over the old one; on any failure
// the new file is removed. Otherwise (a hard link, another user's file, a
// folder that may not be written) the file is written in place, and the old
// bytes are put back when that write fails. A new file takes 0666 less the
// umask. A symbolic link is followed and its target replaced. A device or
// pipe is written directly.
int replaceFileContents(const std::string &path, std::string_view bytes);
