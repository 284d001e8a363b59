#include "platform/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CLocale.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {
constexpr int kInvalidNumericInput = 106;

bool isDirectory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a path: "/a/b.dat" gives "/a", "b.dat" gives ".", "/b" gives "/".
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Index just past the digits that start at `i`.
std::size_t skipDigits(std::string_view s, std::size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// The real token syntax: sign, digits, "." digits, exponent with at least
// one digit; the digits before the exponent may be missing altogether.
bool isRealToken(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i == s.size())
        return false; // a sign alone
    i = skipDigits(s, i);
    if (i < s.size() && s[i] == '.')
        i = skipDigits(s, i + 1);
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const std::size_t end = skipDigits(s, i);
        if (end == i)
            return false;
        i = end;
    }
    return i == s.size();
}

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Opens a new file next to `target` with a name no other file has.
int createTemporaryBeside(const std::string &target, mode_t mode, std::string &name)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long tag = static_cast<unsigned long>(now.tv_nsec) ^
                                  (static_cast<unsigned long>(::getpid()) << 20) ^
                                  (static_cast<unsigned long>(counter++) << 40);
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "/.slopewise-%lx.tmp", tag);
        name = folder + suffix;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes a device or pipe in place: it cannot be replaced by a new file.
int writeInPlace(const std::string &path, std::string_view bytes)
{
    FileHandle file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0)
        return ioErrorCode(errno, path);
    if (const int error = writeAll(file.fd(), bytes))
        return ioErrorCode(error, path);
    return file.close();
}

// Makes the rename of a file in `folder` durable; a failure here changes
// nothing that the user could act on, so it is not reported.
void syncFolder(const std::string &folder)
{
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd() >= 0)
        ::fsync(dir.fd());
}
} // namespace

int ioErrorCode(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    // These errno values are codes of the table with other meanings
    // ("File access denied", "Read beyond end of file", "Disk full"); they
    // become the codes of the same failures in the run-time library's own
    // numbering, so that the message does not lie.
    case EIO:
        return 1117; // device I/O error
    case ENETDOWN:   // 100
    case ENETUNREACH:
        return 59; // 101: unexpected network error
    default:
        return errnoValue;
    }
}

int ioErrorCode(int errnoValue, const std::string &path)
{
    if (path.empty())
        return 3;
    if (errnoValue == ENOENT && !isDirectory(folderOf(path)))
        return 3;
    return ioErrorCode(errnoValue);
}

void checkInOut(int code)
{
    if (code != 0)
        throw EInOutError(code);
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

FileHandle::~FileHandle()
{
    close();
}

int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int FileHandle::close()
{
    if (m_fd < 0)
        return 0;
    // The descriptor is gone after close() even when it reports an error,
    // so it is never closed twice.
    const int result = ::close(release());
    return result == 0 || errno == EINTR ? 0 : ioErrorCode(errno);
}

FileHandle openForReading(const std::string &path, int &code)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    code = file.fd() < 0 ? ioErrorCode(errno, path) : 0;
    return file;
}

int TextReader::peek()
{
    if (m_pos == m_len) {
        if (m_atEnd)
            return kEnd;
        ssize_t got;
        do
            got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            if (got < 0)
                record(ioErrorCode(errno));
            m_atEnd = true;
            return kEnd;
        }
        m_bufferStart += m_len;
        m_pos = 0;
        m_len = static_cast<std::size_t>(got);
    }
    const unsigned char c = static_cast<unsigned char>(m_buffer[m_pos]);
    // Ctrl-Z ends the data; it stays unread, so every later read stops there too.
    return c == 26 ? kEnd : c;
}

void TextReader::skipBlanks()
{
    for (int c = peek(); c != kEnd && c <= ' '; c = peek())
        ++m_pos;
}

std::string_view TextReader::readToken(char *token, std::size_t limit)
{
    skipBlanks();
    std::size_t length = 0;
    for (int c = peek(); length < limit && c > ' '; c = peek()) {
        token[length++] = static_cast<char>(c);
        ++m_pos;
    }
    token[length] = '\0';
    return {token, length};
}

void TextReader::record(int code)
{
    if (m_ioResult == 0)
        m_ioResult = code;
}

long double TextReader::ReadReal()
{
    char buffer[kRealTokenLength + 1];
    const std::string_view token = readToken(buffer, kRealTokenLength);
    if (token.empty())
        return 0; // end of the data
    if (!isRealToken(token)) {
        record(kInvalidNumericInput);
        return 0;
    }
    // strtold reads a valid token whole, correctly rounded; one without
    // digits before its exponent ("." or "E5") it does not read, giving 0.
    const long double value = decimalToExtended(buffer);
    if (std::isinf(value)) {
        record(kInvalidNumericInput);
        return 0;
    }
    return value;
}

std::int32_t TextReader::ReadInteger()
{
    char buffer[kIntegerTokenLength + 1];
    const std::string_view token = readToken(buffer, kIntegerTokenLength);
    if (token.empty())
        return 0;
    try {
        return StrToInt(token);
    } catch (const EConvertError &) {
        record(kInvalidNumericInput);
        return 0;
    }
}

void TextReader::SkipLine()
{
    for (int c = peek(); c != kEnd; c = peek()) {
        ++m_pos;
        if (c == '\r') {
            if (peek() == '\n')
                ++m_pos;
            return;
        }
    }
}

void TextReader::Check()
{
    const int code = m_ioResult;
    m_ioResult = 0;
    checkInOut(code);
}

int replaceFileContents(const std::string &path, std::string_view bytes)
{
    std::string target = path;
    mode_t mode = 0666; // less the umask, which open applies
    struct stat old;
    const bool exists = !path.empty() && ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return ioErrorCode(EISDIR);
        if (!S_ISREG(old.st_mode))
            return writeInPlace(path, bytes);
        // The old file's own permissions decide, as they would for writing it in place.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return ioErrorCode(errno, path);
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        mode = old.st_mode & 07777;
    } else if (path.empty() || errno != ENOENT) {
        return ioErrorCode(errno, path);
    }

    std::string temporary;
    FileHandle file(createTemporaryBeside(target, mode, temporary));
    if (file.fd() < 0)
        return ioErrorCode(errno, target);
    if (exists) {
        // Owner first: changing it may clear the set-id bits that fchmod then restores.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(file.fd(), old.st_uid, old.st_gid);
        ::fchmod(file.fd(), mode);
    }

    int error = writeAll(file.fd(), bytes);
    if (error == 0 && ::fsync(file.fd()) != 0)
        error = errno;
    if (error == 0) {
        const int closed = ::close(file.release());
        if (closed != 0 && errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        file.close();
        ::unlink(temporary.c_str());
        return ioErrorCode(error, target);
    }
    syncFolder(folderOf(target));
    return 0;
}
