#include "batch/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/TextFile.h"

OutputFile::OutputFile(const std::string &path) : m_fd(-1)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        checkInOut(ioErrorCode(errno, path));
    m_owned = true;
}

OutputFile::~OutputFile()
{
    if (m_owned)
        ::close(m_fd);
}

void OutputFile::flush()
{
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

void OutputFile::close()
{
    flush();
    if (!m_owned)
        return;
    m_owned = false;
    if (::close(m_fd) != 0)
        checkInOut(ioErrorCode(errno));
}
