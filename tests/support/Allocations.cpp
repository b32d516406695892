#include "support/Allocations.h"

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace {

constinit std::atomic<bool> g_Watching = false;
constinit std::atomic<std::size_t> g_Count = 0;
constinit std::atomic<std::int64_t> g_BytesInUse = 0;
constinit std::atomic<std::int64_t> g_PeakBytes = 0;

// Negative when no failure is due, as after one.
constinit std::atomic<std::int64_t> g_SuccessesLeft = -1;

} // namespace

std::size_t CountHeapBytes()
{
    std::size_t bytes = 0;
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;) {
        bytes += block._useflag == _USEDENTRY ? block._size : 0;
    }
    return bytes;
}

AllocationWatch::AllocationWatch()
{
    g_Count = 0;
    g_BytesInUse = 0;
    g_PeakBytes = 0;
    g_Watching = true;
}

AllocationWatch::~AllocationWatch()
{
    g_Watching = false;
}

std::size_t AllocationWatch::Count() const
{
    return g_Count;
}

std::size_t AllocationWatch::PeakBytes() const
{
    return static_cast<std::size_t>(g_PeakBytes);
}

FailingAllocation::FailingAllocation(std::size_t successes)
{
    g_SuccessesLeft = static_cast<std::int64_t>(successes);
}

bool FailingAllocation::Disarm()
{
    return g_SuccessesLeft.exchange(-1) < 0;
}

// NOLINTBEGIN(cppcoreguidelines-no-malloc): these stand in for the standard operators, which use the same
// heap.
void* operator new(std::size_t size)
{
    const bool mustFail = g_SuccessesLeft >= 0 && g_SuccessesLeft-- == 0;
    void* block = mustFail ? nullptr : std::malloc(std::max<std::size_t>(size, 1));
    if (!block) {
        throw std::bad_alloc();
    }
    if (g_Watching) {
        ++g_Count;
        g_PeakBytes =
            std::max<std::int64_t>(g_PeakBytes, g_BytesInUse += static_cast<std::int64_t>(_msize(block)));
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block && g_Watching) {
        g_BytesInUse -= static_cast<std::int64_t>(_msize(block));
    }
    std::free(block);
}
// NOLINTEND(cppcoreguidelines-no-malloc)

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    operator delete(block);
}
