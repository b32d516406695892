#pragma once

// A thread whose stack is as small as a host's may be. Wine gives every thread at least 1 MB, whatever it
// asks for, so the thread first takes all but the size asked for out of its stack, from its top as the system
// reports it.

#include "runtime/Handles.h"
#include "support/Process.h"

#include <windows.h>

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

inline constexpr std::size_t kSmallStackBytes = std::size_t{256} * 1024;

namespace small_stack {

struct Run {
    const std::function<void()>* work;
    std::size_t bytes;
    // Between the frame that calls the work and the stack's end, and between the stack's ends.
    std::size_t left = 0;
    std::size_t reserved = 0;
    // A thread whose stack overflows ends without coming back here.
    bool returned = false;
};

// Out of line, so that its frame lies below what its caller took.
[[gnu::noinline]] inline void RunWork(Run& run)
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    run.left = reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0)) - low;
    run.reserved = high - low;
    (*run.work)();
    run.returned = true;
}

inline DWORD WINAPI Thread(void* context)
{
    Run& run = *static_cast<Run*>(context);
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const auto here = reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
    // What the thread's start has taken counts against its size, as it would on a thread of that size.
    const std::size_t wanted = run.bytes > high - here ? run.bytes - (high - here) : 0;
    const std::size_t rest = here - low;
    void* taken = alloca(rest > wanted ? rest - wanted : 0);
    asm volatile("" : : "r"(taken) : "memory");
    RunWork(run);
    return 0;
}

} // namespace small_stack

/// Runs `work` on a thread that has `bytes` of stack in all, and checks that it had no more.
inline void OnSmallStack(const std::function<void()>& work, std::size_t bytes = kSmallStackBytes)
{
    small_stack::Run run{&work, bytes};
    const UniqueHandle thread(
        CreateThread(nullptr, bytes, small_stack::Thread, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.Get(), kPatienceMs), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread.Get(), &exitCode);
    EXPECT_TRUE(run.returned) << "the work never came back (its stack overflowed?); the thread ended with "
                              << std::hex << exitCode;
    EXPECT_LE(run.left, bytes) << "of a stack of " << run.reserved;
    EXPECT_GT(run.left, bytes - std::size_t{8} * 1024) << "of a stack of " << run.reserved;
}
