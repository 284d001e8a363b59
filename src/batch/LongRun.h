#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What a long study of the batch command does before and while it works:
// the memory it will hold checked first, and its progress on a terminal.

// Raises EOutOfMemory ("Out of memory") when `bytes`, and a reserve for the
// rest of the work, do not fit in what the process can still take
// (memoryRoom), as the window's Start checks its arrays before it runs.
void checkMemoryRoom(std::uint64_t bytes);

// The points done of a long computation on standard error (or `fd`), on one
// line that is rewritten at most five times a second and cleared at the
// end: "slopewise-batch: 1234 of 100001 points (1%)". Only when `fd` is a
// terminal: a redirected standard error holds only the messages.
class Progress
{
  public:
    Progress(int fd, std::int64_t total);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // `done` points are computed.
    void at(std::int64_t done)
    {
        if (m_shown && std::chrono::steady_clock::now() >= m_next)
            show(done);
    }

  private:
    void show(std::int64_t done);

    int m_fd;
    std::int64_t m_total;
    bool m_shown;
    std::chrono::steady_clock::time_point m_next;
    std::size_t m_width = 0; // of the line shown last
};
