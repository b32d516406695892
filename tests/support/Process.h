#pragma once

#include "runtime/Handles.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

/// How long a test waits for something that should take no time, before it calls it a hang.
inline constexpr DWORD kPatienceMs = 60000;

/// Polls the condition; false when patience runs out first.
bool WaitUntil(const std::function<bool()>& condition);

/// Runs `work(0)` to `work(count - 1)` at once, each on a thread of its own, and waits for them.
void OnThreads(int count, const std::function<void(int)>& work);

/// Lets threads wait until `count` of them have arrived, on a Windows event: the standard library's own
/// latch waits through its thread library, in which a wake-up has been seen to go missing.
class Latch {
public:
    explicit Latch(int count);

    void CountDown();
    void Wait() const;
    void ArriveAndWait()
    {
        CountDown();
        Wait();
    }

private:
    std::atomic<int> m_count;
    UniqueHandle m_done;
};

std::wstring ThisProgram();

/// A running program that shares our output, and is ended with this object at the latest.
class Process {
public:
    /// No argument may hold a double quote or end in a backslash.
    Process(const std::wstring& program, const std::vector<std::wstring>& arguments);
    Process(Process&&) = default;
    ~Process() { Kill(); }

    /// The exit code; STILL_ACTIVE when the time is up first.
    DWORD Wait(DWORD timeoutMs = kPatienceMs) const;
    void Kill() const;

private:
    UniqueHandle m_handle;
};

/// Work for a second process in the same sandbox. Define it at namespace scope; in a test program, a failed
/// expectation in it makes the exit code non-zero.
class ChildRole {
public:
    using Body = void (*)(const std::wstring& argument);

    ChildRole(const wchar_t* name, Body body);

    Process Start(const std::wstring& argument = {}) const;
    /// Starts `count` of them, with the arguments "0", "1" and so on; true when all of them succeed.
    bool RunMany(int count) const;

    /// For main: plays the role that the command line names; false when it names none.
    static bool PlayIfAsked(int argc, wchar_t** argv);

private:
    const wchar_t* m_name;
};
