#include "shell/KeyboardHook.h"

#include "runtime/Errors.h"
#include "runtime/ScopeExit.h"
#include "runtime/Text.h"
#include "shell/ShellExtFunc.h"
#include "shell/ShellFolders.h"

#include <algorithm>

namespace {

bool IsSearchKeyGoingDown(WPARAM key, LPARAM flags)
{
    if (HIWORD(flags) & (KF_REPEAT | KF_UP)) {
        return false;
    }
    return key == VK_F3 || (key == 'F' && GetKeyState(VK_CONTROL) < 0);
}

// False when the key is Explorer's after all.
bool AnswerSearchKey(CHookData& data) noexcept
{
    // Launching may dispatch messages, among them this very key if it has not left the queue yet.
    if (data.busy) {
        return true;
    }
    data.busy = true;
    const ScopeExit done([&] { data.busy = false; });

    return SUCCEEDED(CatchAndReport([&] {
        std::wstring folder;
        const HRESULT hr = GetExplorerCurrentFolder(data.site.Get(), &folder);
        if (SUCCEEDED(hr)) {
            // The folder goes out as a selection of that one folder would, quoted if it holds the separator.
            CShellExtFunc().LaunchApplication(JoinStrings(&folder, &folder + 1, L";", true), false);
        }
        return hr;
    }));
}

} // namespace

// An entry that is still here belongs to an object that its host never released. The site is left unreleased
// too: this runs under the loader lock, and the site's apartment or even its code may be gone.
CKeyboardHook::~CKeyboardHook()
{
    const CQXCritSecLock lock(&m_lock);
    for (auto& [thread, entry] : m_entries) {
        entry.data->site.Detach();
    }
}

void CKeyboardHook::AddHook(IUnknown* site)
{
    const DWORD thread = GetCurrentThreadId();
    Entry entry{std::make_shared<CHookData>(),
                UniqueHook(SetWindowsHookExW(WH_KEYBOARD, KeyboardProc, nullptr, thread))};
    entry.data->site = site;
    entry.data->hook = entry.hook.Get();

    // The lock is let go before `entry`, by then the older one, is dropped.
    const CQXCritSecLock lock(&m_lock);
    std::swap(m_entries[thread], entry);
}

void CKeyboardHook::RemoveHook(IUnknown* site) noexcept
{
    // Declared first, so that it is dropped after the lock is let go.
    EntriesByThread::node_type removed;

    const CQXCritSecLock lock(&m_lock);
    const auto found =
        std::ranges::find(m_entries, site, [](const auto& item) { return item.second.data->site.Get(); });
    if (found != m_entries.end()) {
        removed = m_entries.extract(found);
    }
}

std::shared_ptr<CHookData> CKeyboardHook::GetHookData() noexcept
{
    const CQXCritSecLock lock(&m_lock);
    const auto found = m_entries.find(GetCurrentThreadId());
    return found != m_entries.end() ? found->second.data : nullptr;
}

LRESULT CKeyboardHook::KeyboardProc(int code, WPARAM key, LPARAM flags) noexcept
{
    // The launch and the later hooks may dispatch a message that releases the library's last object.
    const ModuleLock whileRunning;

    const std::shared_ptr<CHookData> data = g_KeyboardHook.GetHookData();
    if (!data) {
        return 0;
    }
    if (code >= 0 && IsSearchKeyGoingDown(key, flags) && data->site && AnswerSearchKey(*data)) {
        return 1;
    }
    return CallNextHookEx(data->hook, code, key, flags);
}
