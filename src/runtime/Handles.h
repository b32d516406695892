#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

/// Restores the calling thread's last-error code when it goes out of scope.
class LastErrorKeeper {
public:
    LastErrorKeeper() = default;
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;
    ~LastErrorKeeper() { SetLastError(m_error); }

private:
    DWORD m_error = GetLastError();
};

/// Owns a handle or pointer that `Close` releases; null means none. Releasing keeps the last-error code, so
/// that cleaning up after a failure does not hide its cause.
template <typename Handle, auto Close>
class Unique {
public:
    Unique() = default;
    explicit Unique(Handle handle) noexcept : m_handle(handle) {}
    Unique(Unique&& other) noexcept : m_handle(other.Detach()) {}
    Unique& operator=(Unique&& other) noexcept
    {
        Reset(other.Detach());
        return *this;
    }
    ~Unique() { Reset(); }

    explicit operator bool() const noexcept { return m_handle != nullptr; }
    Handle Get() const noexcept { return m_handle; }

    /// Releases what is held and gives the address for a system call to fill.
    Handle* Put() noexcept
    {
        Reset();
        return &m_handle;
    }

    /// Hands the ownership to the caller.
    Handle Detach() noexcept { return std::exchange(m_handle, nullptr); }

    void Reset(Handle handle = nullptr) noexcept
    {
        if (Handle old = std::exchange(m_handle, handle)) {
            const LastErrorKeeper keeper;
            Close(old);
        }
    }

private:
    Handle m_handle = nullptr;
};

using UniqueHandle = Unique<HANDLE, CloseHandle>;
using UniqueKey = Unique<HKEY, RegCloseKey>;
using UniqueModule = Unique<HMODULE, FreeLibrary>;

template <typename T>
using UniqueLocalMem = Unique<T*, LocalFree>;
template <typename T>
using UniqueTaskMem = Unique<T*, CoTaskMemFree>;

/// For the system calls that fail with INVALID_HANDLE_VALUE, which an owner must never hold.
inline HANDLE NullIfInvalid(HANDLE handle) noexcept
{
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}
