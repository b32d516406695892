// Plays whichever of the suite's programs it is named after. Each run records its command line for
// TakeLaunches; as the hot-key monitor it then stays until it is asked to quit.

#include "Launches.h"
#include "MonitorEvents.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// So that a failed test leaves no process behind for long.
constexpr DWORD kLongestStayMs = 120000;

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

std::filesystem::path GetOwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path;
}

// One appending write, so that runs at the same time do not mix their records.
bool RecordLaunch()
{
    const std::wstring line = GetCommandLineW();
    const Handle file(CreateFileW(GetLaunchRecordPath(GetOwnPath()).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr),
                      CloseHandle);
    DWORD written = 0;
    return WriteFile(file.get(), line.c_str(), static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)),
                     &written, nullptr);
}

void PlayMonitor()
{
    const auto open = [](const wchar_t* name) {
        return Handle(CreateEventW(nullptr, TRUE, FALSE, name), CloseHandle);
    };
    const Handle quit = open(kMonitorQuitEvent);
    const Handle running = open(kMonitorRunningEvent);
    const Handle stopped = open(kMonitorStoppedEvent);

    ResetEvent(stopped.get());
    SetEvent(running.get());
    WaitForSingleObject(quit.get(), kLongestStayMs);
    ResetEvent(quit.get());
    ResetEvent(running.get());
    SetEvent(stopped.get());
}

} // namespace

int WINAPI wWinMain(HINSTANCE /*module*/, HINSTANCE /*previous*/, wchar_t* /*arguments*/, int /*show*/)
{
    if (!RecordLaunch()) {
        return EXIT_FAILURE;
    }
    if (GetOwnPath().filename() == L"Vorlane.exe") {
        PlayMonitor();
    }
    return EXIT_SUCCESS;
}
