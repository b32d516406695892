#pragma once

#include "runtime/Handles.h"

#include <windows.h>

#include <memory>
#include <string>

/// A machine-wide manual-reset event, shared with the suite's other programs.
class CNamedEvent {
public:
    /// Use CreateNamedEvent.
    explicit CNamedEvent(const std::wstring& name);

    /// Opens the event, or else creates it unsignalled. E_FAIL when this object has it already.
    HRESULT Create();

    /// Good for waiting, setting and resetting, as long as this object lives.
    HANDLE GetHandle() const { return m_handle.Get(); }
    /// The outcome of the last attempt to open or create it.
    const std::wstring& GetStatus() const { return m_status; }

private:
    UniqueHandle m_handle;
    std::wstring m_kernelName;
    std::wstring m_status;
};

/// A null or empty name makes an event without one. `out` is unchanged after a failure.
HRESULT CreateNamedEvent(const wchar_t* name, std::shared_ptr<CNamedEvent>* out);
