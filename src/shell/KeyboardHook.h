#pragma once

#include "runtime/CritSec.h"
#include "runtime/Handles.h"
#include "shell/com/Object.h"

#include <windows.h>

#include <map>
#include <memory>

/// What the hook procedure knows of its thread. It stays good when the hook is removed meanwhile.
struct CHookData {
    ComPtr<IUnknown> site;
    /// Null when the system refused the hook. The table owns it.
    HHOOK hook = nullptr;
    /// True while a search key is being answered. Only the hooked thread uses it.
    bool busy = false;
};

/// The keyboard hooks that turn F3 and Ctrl+F in an Explorer window into a search of the folder shown; at
/// most one for each thread. Any thread may call any operation. Nothing foreign is called under the lock.
class CKeyboardHook {
public:
    virtual ~CKeyboardHook();

    /// Hooks the calling thread, in place of any hook that it had.
    void AddHook(IUnknown* site);
    /// Removes the first hook that was added for the site, by whichever thread.
    void RemoveHook(IUnknown* site) noexcept;
    /// The calling thread's; empty when it has none.
    std::shared_ptr<CHookData> GetHookData() noexcept;

    static LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM flags) noexcept;

private:
    using UniqueHook = Unique<HHOOK, UnhookWindowsHookEx>;

    /// In this order, so that dropping an entry removes the hook before it releases the site.
    struct Entry {
        std::shared_ptr<CHookData> data;
        UniqueHook hook;
    };
    using EntriesByThread = std::map<DWORD, Entry>;

    EntriesByThread m_entries;
    CQXCritSec m_lock;
};

inline CKeyboardHook g_KeyboardHook;
