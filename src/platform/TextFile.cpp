#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Real tokens whose value's leading digit stands at 10^5120 or beyond are
// invalid; below that, a value beyond the extended range is too large and
// overflows where it is stored.
constexpr long long kLargestReadablePower = 5120;

// The power of ten of a valid real token's leading nonzero digit: "1E4940"
// and "100E4938" give 4940, "0.05" gives -2. The exponent's value is held
// at a bound far beyond any range, so that a long run of digits cannot
// overflow; a token without a nonzero digit gives the least value.
long long leadingPower(std::string_view token)
{
    std::size_t i = token.empty() || isDigit(token[0]) || token[0] == '.' ? 0 : 1;
    const std::size_t pointAt = token.find('.');
    const std::size_t exponentAt = token.find_first_of("Ee");
    const std::size_t digitsEnd = std::min(exponentAt, token.size());
    // The power of ten of the digit at i.
    long long position = static_cast<long long>(std::min(pointAt, digitsEnd) - i) - 1;
    long long leading = LLONG_MIN;
    for (; i < digitsEnd; ++i) {
        if (token[i] == '.')
            continue;
        if (token[i] != '0') {
            leading = position;
            break;
        }
        --position;
    }
    if (leading == LLONG_MIN || exponentAt == std::string_view::npos)
        return leading;
    std::size_t e = exponentAt + 1;
    const bool negative = e < token.size() && token[e] == '-';
    if (e < token.size() && (token[e] == '+' || token[e] == '-'))
        ++e;
    long long exponent = 0;
    for (; e < token.size(); ++e)
        exponent = std::min(exponent * 10 + (token[e] - '0'), 1000000000LL);
    return leading + (negative ? -exponent : exponent);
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

// A descriptor numbered 3 or above for `fd`: a program started with a
// standard stream closed would otherwise have a file take its number, and
// text meant for that stream would land in the file. -1 stays -1.
int offStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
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
        if (fd >= 0)
            return offStandardStreams(fd);
        if (errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of `bytes` at `offset`; `written` counts the bytes that
// reached the file. Returns 0 or the errno of the failure.
int writeAllAt(int fd, std::string_view bytes, off_t offset, std::size_t &written)
{
    written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                                      offset + static_cast<off_t>(written));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return EIO;
        written += static_cast<std::size_t>(done);
    }
    return 0;
}

// The whole contents of an open file, read from its start; false when
// they cannot be read.
bool readWhole(int fd, std::string &contents)
{
    contents.clear();
    char chunk[4096];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        contents.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
}

// Writes the file itself rather than a replacement, so that it keeps its
// links, owner, mode and any other attribute. The new bytes go over the
// old ones from the start and the file is then cut to their length; when
// a step fails, the old bytes that were overwritten or cut off are put
// back. That needs the old contents, which a parameter file holds in one
// short line; a file that may be written but not read cannot be restored
// and is left as the failed write made it.
int writeInPlace(const std::string &path, std::string_view bytes)
{
    bool readable = true;
    FileHandle file(offStandardStreams(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY)));
    if (file.fd() < 0 && errno == EACCES) {
        readable = false;
        file =
            FileHandle(offStandardStreams(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)));
    }
    if (file.fd() < 0)
        return ioErrorCode(errno, path);
    std::string old;
    if (readable && !readWhole(file.fd(), old))
        return ioErrorCode(errno, path);

    std::size_t written = 0;
    int error = writeAllAt(file.fd(), bytes, 0, written);
    // A longer old line leaves a tail to cut off; without the old contents
    // their length is unknown, so the file is always cut then.
    const bool cut = error == 0 && (!readable || old.size() > bytes.size());
    if (cut && ::ftruncate(file.fd(), static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(file.fd()) != 0)
        error = errno;
    if (error != 0 && readable) {
        // Only the bytes the failed write reached changed, unless the file
        // was cut after a whole write.
        const std::size_t changed = cut ? old.size() : std::min(written, old.size());
        std::size_t restored = 0;
        writeAllAt(file.fd(), std::string_view(old).substr(0, changed), 0, restored);
        struct stat now;
        if (::fstat(file.fd(), &now) == 0 && now.st_size != static_cast<off_t>(old.size()))
            (void)::ftruncate(file.fd(), static_cast<off_t>(old.size()));
        ::fsync(file.fd());
    }
    if (error != 0)
        return ioErrorCode(error, path);
    return file.close();
}

// True when a new file renamed over `old` leaves the file what it was: it
// has one name only, no extended attributes (access lists, security labels)
// that a new file would lack, and its folder may be written.
bool mayReplaceByRename(const std::string &target, const struct stat &old)
{
    if (old.st_nlink != 1)
        return false;
    const ssize_t attributes = ::listxattr(target.c_str(), nullptr, 0);
    if (attributes > 0)
        return false;
    return ::faccessat(AT_FDCWD, folderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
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
    if (std::isinf(value) && leadingPower(token) >= kLargestReadablePower) {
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

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    m_file.close();
    if (m_way == Way::Temporary)
        ::unlink(m_temporary.c_str());
    m_way = Way::None;
    m_held.clear();
}

int FileReplacement::open(const std::string &path)
{
    discard();
    m_target = path;
    mode_t mode = 0666; // less the umask, which open applies
    struct stat old;
    m_exists = !path.empty() && ::stat(path.c_str(), &old) == 0;
    if (m_exists) {
        if (S_ISDIR(old.st_mode))
            return ioErrorCode(EISDIR);
        if (!S_ISREG(old.st_mode)) {
            // A device or pipe cannot be replaced by a new file: written directly.
            m_file = FileHandle(offStandardStreams(
                ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY)));
            if (m_file.fd() < 0)
                return ioErrorCode(errno, path);
            m_way = Way::Device;
            return 0;
        }
        // The old file's own permissions decide, as they would for writing it in place.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return ioErrorCode(errno, path);
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
        if (!mayReplaceByRename(m_target, old)) {
            m_way = Way::InPlace;
            return 0;
        }
        mode = old.st_mode & 07777;
    } else if (path.empty() || errno != ENOENT) {
        return ioErrorCode(errno, path);
    }

    m_file = FileHandle(createTemporaryBeside(m_target, mode, m_temporary));
    if (m_file.fd() < 0)
        return ioErrorCode(errno, m_target);
    m_way = Way::Temporary;
    if (m_exists) {
        // Owner first: changing it may clear the set-id bits that fchmod then
        // restores. Where the new file cannot take the old one's owner, group
        // and mode, the old file is written in place instead.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(m_file.fd(), old.st_uid, old.st_gid);
        (void)::fchmod(m_file.fd(), mode);
        struct stat now;
        if (::fstat(m_file.fd(), &now) != 0 || now.st_uid != old.st_uid ||
            now.st_gid != old.st_gid || (now.st_mode & 07777) != mode) {
            discard();
            m_way = Way::InPlace;
        }
    }
    return 0;
}

int FileReplacement::write(std::string_view bytes)
{
    if (m_way == Way::InPlace) {
        m_held.append(bytes);
        return 0;
    }
    if (m_way == Way::None)
        return ioErrorCode(EBADF);
    if (const int error = writeAll(m_file.fd(), bytes)) {
        discard();
        return ioErrorCode(error, m_target);
    }
    return 0;
}

int FileReplacement::commit()
{
    switch (m_way) {
    case Way::None:
        return ioErrorCode(EBADF);
    case Way::Device: {
        m_way = Way::None;
        return m_file.close();
    }
    case Way::InPlace: {
        const std::string bytes = std::move(m_held);
        discard();
        return writeInPlace(m_target, bytes);
    }
    case Way::Temporary:
        break;
    }
    int error = ::fsync(m_file.fd()) != 0 ? errno : 0;
    if (error == 0) {
        const int closed = ::close(m_file.release());
        if (closed != 0 && errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error == 0) {
        m_way = Way::None;
        syncFolder(folderOf(m_target));
        return 0;
    }
    // A folder that lets a file be created but not replaced (the sticky bit
    // over another user's file): the file itself may still be written, with
    // the bytes the new file holds.
    if (m_exists && (error == EPERM || error == EACCES)) {
        std::string bytes;
        FileHandle written(::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        const bool read = written.fd() >= 0 && readWhole(written.fd(), bytes);
        written.close();
        discard();
        if (read)
            return writeInPlace(m_target, bytes);
        return ioErrorCode(error, m_target);
    }
    discard();
    return ioErrorCode(error, m_target);
}

int replaceFileContents(const std::string &path, std::string_view bytes)
{
    FileReplacement file;
    int code = file.open(path);
    if (code == 0)
        code = file.write(bytes);
    if (code == 0)
        code = file.commit();
    return code;
}
