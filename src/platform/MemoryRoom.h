#pragma once

#include <cstddef>
#include <cstdint>

// The memory a process can still take, in bytes: the smaller of what the
// system reports as available (MemAvailable of /proc/meminfo) and what the
// address-space limit (RLIMIT_AS) leaves above the process's present size.
// Unknown parts count as unlimited.
std::uint64_t memoryRoom();

// Asks the system to back the whole pages of a block that nothing has
// touched yet with large pages, so that filling it takes a few hundred page
// faults instead of one per 4 KB. Only a request: without it, or where the
// system declines, the block behaves as any other.
void adviseLargePages(void *block, std::size_t bytes);
