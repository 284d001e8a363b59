#include "batch/LongRun.h"

#include <unistd.h>

#include "batch/OutputFile.h"
#include "platform/Exceptions.h"
#include "platform/MemoryRoom.h"

namespace {
// Beside what a study holds: the figure's drawing, the output's buffer, the
// threads' stacks.
constexpr std::uint64_t kWorkingReserve = std::uint64_t(64) << 20;
constexpr std::chrono::milliseconds kShowEvery{200};
} // namespace

void checkMemoryRoom(std::uint64_t bytes)
{
    const std::uint64_t room = memoryRoom();
    if (room < kWorkingReserve || bytes > room - kWorkingReserve)
        throw EOutOfMemory();
}

Progress::Progress(int fd, std::int64_t total)
    : m_fd(fd), m_total(total), m_shown(fd >= 0 && ::isatty(fd) == 1),
      m_next(std::chrono::steady_clock::now() + kShowEvery)
{
}

Progress::~Progress()
{
    if (m_width > 0)
        writeQuietly(m_fd, '\r' + std::string(m_width, ' ') + '\r');
}

void Progress::show(std::int64_t done)
{
    const std::string line = "slopewise-batch: " + std::to_string(done) + " of " +
                             std::to_string(m_total) + " points (" +
                             std::to_string(m_total > 0 ? done * 100 / m_total : 100) + "%)";
    const std::size_t pad = m_width > line.size() ? m_width - line.size() : 0;
    writeQuietly(m_fd, '\r' + line + std::string(pad, ' '));
    m_width = line.size() + pad;
    m_next = std::chrono::steady_clock::now() + kShowEvery;
}
