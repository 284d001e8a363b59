#include "platform/MemoryRoom.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t systemAvailable()
{
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return kUnlimited;
    char line[256];
    std::uint64_t available = kUnlimited;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            available = std::uint64_t(kib) * 1024;
            break;
        }
    }
    std::fclose(file);
    return available;
}

std::uint64_t addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return kUnlimited;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return kUnlimited;
    const std::uint64_t size = std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > size ? limit.rlim_cur - size : 0;
}
} // namespace

std::uint64_t memoryRoom()
{
    return std::min(systemAvailable(), addressSpaceLeft());
}

void adviseLargePages(void *block, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}
