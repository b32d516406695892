#pragma once

#include <cstdint>

/// What a seed is drawn for. Seeds drawn at the same moment for different purposes differ.
enum class SeedPurpose : std::uint64_t {
    StackGuard,
    TableKey,
    TableKeySecondHalf,
    FileName,
    SweepStart,
};

/// Spreads each bit of `value` over the whole result, and no two values alike.
constexpr std::uint64_t SpreadBits(std::uint64_t value)
{
    value = (value ^ (value >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27U)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31U);
}

/// A number that differs between processes and between loads of the library, never zero. It mixes what the
/// system's own runtime seeds its security cookie with: the time, the process and thread, the tick and
/// performance counters, and where the stack and this library lie. It asks the system for no random bytes,
/// which would load DLLs under the loader lock.
std::uint64_t DrawProcessSeed(SeedPurpose purpose) noexcept;
