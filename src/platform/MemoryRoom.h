#pragma once

#include <cstdint>

// The memory a process can still take, in bytes: the smaller of what the
// system reports as available (MemAvailable of /proc/meminfo) and what the
// address-space limit (RLIMIT_AS) leaves above the process's present size.
// Unknown parts count as unlimited.
std::uint64_t memoryRoom();
