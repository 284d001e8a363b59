#include "batch/OutputFile.h"

#include <cerrno>
#include <unistd.h>

#include "platform/WriteError.h"

OutputFile::OutputFile(const std::string &path) : m_named(true), m_path(path)
{
    checkWrite(m_file.open(path), m_path);
}

void OutputFile::flush()
{
    if (m_buffer.empty())
        return;
    if (named()) {
        const int code = m_file.write(m_buffer);
        m_buffer.clear();
        checkWrite(code, m_path);
        return;
    }
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_buffer.clear();
            checkInOut(ioErrorCode(errno));
        }
        done += std::size_t(n);
    }
    m_buffer.clear();
}

void OutputFile::commit()
{
    flush();
    if (named())
        checkWrite(m_file.commit(), m_path);
}

bool writeQuietly(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}
