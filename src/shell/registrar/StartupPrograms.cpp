// CQXProRegistrar: the hot-key monitor and the index scheduler, which start at log-on.

#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/NamedEvent.h"
#include "runtime/Paths.h"
#include "shell/registrar/Entries.h"
#include "shell/registrar/QXProRegistrar.h"

namespace {

constexpr wchar_t kRunKey[] = LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
constexpr wchar_t kMonitorValue[] = L"QuarrixProHotKey";
constexpr wchar_t kSchedulerValue[] = L"VeltraneIndexScheduler";

constexpr DWORD kMonitorQuitTimeoutMs = 1000;

std::wstring InQuotes(const std::wstring& path)
{
    return L'"' + path + L'"';
}

std::wstring GetMonitorPath()
{
    std::wstring path;
    ThrowIfFailed(GetAppRelativePath(L"Vorlane.exe", &path), L"Getting hot-key monitor path");
    return path;
}

// The monitor's process, as far as its three events tell. Failures are thrown.
class HotKeyMonitor {
public:
    void StartUnlessRunning(const std::wstring& path) const
    {
        if (IsRunning()) {
            return;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        ThrowLastErrorUnless(CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                            nullptr, &startup, &started),
                             L"Starting hot-key monitor");
        const UniqueHandle process(started.hProcess);
        const UniqueHandle thread(started.hThread);
    }

    void QuitIfRunning() const
    {
        if (IsRunning()) {
            SetEvent(m_quit->GetHandle());
            WaitForSingleObject(m_stopped->GetHandle(), kMonitorQuitTimeoutMs);
        }
    }

private:
    static std::shared_ptr<CNamedEvent> Open(const wchar_t* name)
    {
        std::shared_ptr<CNamedEvent> event;
        ThrowIfFailed(CreateNamedEvent(name, &event), L"Opening hot-key monitor event");
        return event;
    }

    bool IsRunning() const { return WaitForSingleObject(m_running->GetHandle(), 0) == WAIT_OBJECT_0; }

    std::shared_ptr<CNamedEvent> m_quit = Open(L"{D21370A9-92F5-4ad7-9961-867331923EEC}");
    std::shared_ptr<CNamedEvent> m_running = Open(L"{47871E74-DBA9-42ea-8C32-DF58DFE84A67}");
    std::shared_ptr<CNamedEvent> m_stopped = Open(L"{B907FA63-687E-4424-B18A-2B2C4DD107CE}");
};

} // namespace

HRESULT CQXProRegistrar::IsHotKeyWatcherRegistered(VARIANT_BOOL* registered)
{
    bool equal = false;
    CatchAndReport([&] {
        // The path counts with and without quotes. The longer form goes first: it can read either.
        const std::wstring path = GetMonitorPath();
        if (SUCCEEDED(
                RegValueEqualsString(HKEY_CURRENT_USER, kRunKey, kMonitorValue, InQuotes(path), &equal)) &&
            !equal) {
            RegValueEqualsString(HKEY_CURRENT_USER, kRunKey, kMonitorValue, path, &equal);
        }
    });
    *registered = ToVariantBool(equal);
    return S_OK;
}

HRESULT CQXProRegistrar::SetHotKeyWatcher(VARIANT_BOOL on)
{
    return CatchAndReport([&] {
        const HotKeyMonitor monitor;
        if (!on) {
            const HRESULT hr = RemoveUserValueEntry(kRunKey, kMonitorValue);
            monitor.QuitIfRunning();
            return hr;
        }
        // Without quotes, Windows would first look for a program named by the text before a blank.
        const std::wstring path = GetMonitorPath();
        const std::wstring command = path.find(L' ') == path.npos ? path : InQuotes(path);
        WriteEntry(HKEY_CURRENT_USER, kRunKey, kMonitorValue, command,
                   {L"Opening for HK", L"Setting HK run"});
        monitor.StartUnlessRunning(path);
        return S_OK;
    });
}

HRESULT CQXProRegistrar::SetIndexScheduler(VARIANT_BOOL on)
{
    return CatchAndReport([&] {
        if (!on) {
            return RemoveUserValueEntry(kRunKey, kSchedulerValue);
        }
        const std::wstring folder = GetModuleFolder(nullptr);
        ThrowUnless(!folder.empty(), E_FAIL, L"Retrieving qxpidx install location");
        const std::wstring command = InQuotes(CombinePath(folder, L"Grisbeck.exe")) + L" -scheduler";
        WriteEntry(HKEY_CURRENT_USER, kRunKey, kSchedulerValue, command,
                   {L"Opening registry for scheduler", L"Writing scheduler to startup group"});
        return S_OK;
    });
}
