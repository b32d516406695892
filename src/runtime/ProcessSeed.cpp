#include "runtime/ProcessSeed.h"

#include <windows.h>

std::uint64_t DrawProcessSeed(SeedPurpose purpose) noexcept
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);

    std::uint64_t seed = (std::uint64_t{now.dwHighDateTime} << 32U) | now.dwLowDateTime;
    seed ^= (std::uint64_t{GetCurrentProcessId()} << 32U) | GetCurrentThreadId();
    seed ^= GetTickCount64() << 40U;
    seed ^= static_cast<std::uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15ULL;
    seed ^= reinterpret_cast<std::uintptr_t>(&counter) ^
            (reinterpret_cast<std::uintptr_t>(&DrawProcessSeed) << 16U);
    seed ^= static_cast<std::uint64_t>(purpose) * 0xD6E8FEB86659FD93ULL;

    seed = SpreadBits(seed);
    return seed != 0 ? seed : 0x2B992DDFA232ULL;
}
