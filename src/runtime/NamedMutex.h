#pragma once

#include "runtime/CritSec.h"
#include "runtime/Handles.h"

#include <windows.h>

#include <memory>
#include <string>

/// The start of every kernel object's name: they are shared with all sessions of the machine.
inline constexpr wchar_t kGlobalNamespace[] = L"Global\\";

/// A machine-wide mutex named after a file, which the suite's programs take before they touch that file.
class CNamedMutex {
public:
    /// Use CreateNamedMutex.
    explicit CNamedMutex(const std::wstring& path);
    ~CNamedMutex();

    /// The name for a path: lower case, with "*" for each backslash.
    static std::wstring MakeName(std::wstring path);
    std::wstring GetName() const { return m_name; }

    /// Opens the kernel mutex or creates it; null after a failure.
    HANDLE Open();
    /// Waits at most ten seconds. A mutex that its owner abandoned counts as acquired.
    bool Acquire();
    /// Undoes one acquisition, on the thread that made it.
    void Release();

private:
    CQXCritSec m_lock;
    int m_heldCount = 0;
    UniqueHandle m_handle;
    const std::wstring m_name;
};

/// E_FAIL, with `out` unchanged, when the mutex can be neither opened nor created.
HRESULT CreateNamedMutex(const wchar_t* name, std::shared_ptr<CNamedMutex>* out);

/// Holds a CNamedMutex for a scope.
class CNamedMutexLock {
public:
    CNamedMutexLock() = default;
    CNamedMutexLock(const CNamedMutexLock&) = delete;
    CNamedMutexLock& operator=(const CNamedMutexLock&) = delete;
    ~CNamedMutexLock();

    /// Call it once. False after the time-out and for an empty pointer.
    bool Lock(const std::shared_ptr<CNamedMutex>& mutex);

private:
    std::shared_ptr<CNamedMutex> m_mutex;
};
