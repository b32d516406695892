#include "Goals.h"
#include "runtime/Files.h"
#include "runtime/LogFile.h"
#include "support/BuiltDll.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>

#include <algorithm>
#include <string_view>

namespace {

void LogEntry(benchmark::State& state)
{
    CLogFile log(InSandbox(), L"entries.log");
    const std::wstring text = L"Loading main configuration failed. 0x80040618 (0x20) - :123";
    log.Log(text);
    for ([[maybe_unused]] const auto iteration : state) {
        log.Log(text);
    }
    log.Clear();
}

void BareAppend(benchmark::State& state)
{
    const std::wstring path = InSandbox(L"bare.log");
    const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, L"Global\\fennick-bench"));
    for ([[maybe_unused]] const auto iteration : state) {
        WaitForSingleObject(mutex.Get(), INFINITE);
        {
            const UniqueHandle file = OpenFileHandle(path, GENERIC_WRITE, kShareReadWrite, OPEN_ALWAYS);
            SetFilePointerEx(file.Get(), {}, nullptr, FILE_END);
            for (const std::string_view part :
                 {"2024.03.07 09:05:02:045 (4312.9876) ",
                  "Loading main configuration failed. 0x80040618 (0x20) - :123", "\r\n"}) {
                DWORD written = 0;
                WriteFile(file.Get(), part.data(), static_cast<DWORD>(part.size()), &written, nullptr);
            }
        }
        ReleaseMutex(mutex.Get());
    }
    DeleteFileW(path.c_str());
}

template <typename Export>
Export Find(HMODULE library, std::string_view name)
{
    return reinterpret_cast<Export>(FindExport(name, library));
}

// Starts `count` threads, a hundred at a time, that push a log and end without popping it, as a host's
// threads may. With `keep`, each then detaches its context, which keeps the context and the log for as long
// as the library runs.
void PushOnThreads(HMODULE library, int count, bool keep)
{
    constexpr int kThreadsAtOnce = 100;
    const auto track = Find<decltype(&CONFIGLIB::BeginLogTracking)>(library, "BeginLogTracking");
    const auto threads = std::dynamic_pointer_cast<INTERNAL_IFC::IThreadMgr>(
        Find<decltype(&CONFIGLIB::GetGlobalMgr)>(library, "GetGlobalMgr")(nullptr, nullptr)
            ->GetMgr(GLOBALMGR_THREAD));
    for (int started = 0; started < count; started += kThreadsAtOnce) {
        OnThreads(std::min(kThreadsAtOnce, count - started), [&](int) {
            track(5, false);
            if (keep) {
                threads->DetachThreadContext();
            }
        });
    }
}

// A portable copy of the optimised DLL in a folder of its own, loaded once and kept.
template <int kThreads, bool kKept>
HMODULE Copy()
{
    static const HMODULE library = [] {
        const std::wstring name = std::to_wstring(kThreads) + (kKept ? L"kept" : L"ended");
        const std::wstring path = CopyFileTo(BuiltFile(LR"(..\..\dist\bin\fennick.dll)"),
                                             InSandbox(L"threads\\" + name + L"\\" + name + L".dll"));
        const HMODULE loaded = LoadLibraryW(path.c_str());
        Require(loaded != nullptr, "loading the DLL");
        PushOnThreads(loaded, kThreads, kKept);
        return loaded;
    }();
    return library;
}

template <HMODULE (*Library)()>
void GetLog(benchmark::State& state)
{
    const auto registry =
        Find<decltype(&CONFIGLIB::GetGlobalMgr)>(Library(), "GetGlobalMgr")(nullptr, nullptr);
    const auto logs = std::dynamic_pointer_cast<INTERNAL_IFC::ILogMgr>(registry->GetMgr(GLOBALMGR_LOG));
    Require(logs != nullptr, "finding the log manager");
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(logs->GetLog());
    }
}

// The failure is reported to the copy's application log.
template <HMODULE (*Library)()>
void LogFailure(benchmark::State& state)
{
    const auto deleteLogs = Find<decltype(&CONFIGLIB::DeleteOldLogs)>(Library(), "DeleteOldLogs");
    for ([[maybe_unused]] const auto iteration : state) {
        Require(deleteLogs(L"\\") == E_INVALIDARG, "failing");
    }
}

const TimeRatio kEntry({"a log entry", LogEntry}, {"mutex, open, seek, three writes, close", BareAppend},
                       1.3);

const TimeRatio kGetLogAfterThreads({"GetLog after 5,000 threads ended", GetLog<Copy<5000, false>>},
                                    {"GetLog where none has", GetLog<Copy<0, false>>}, 1.3);
const TimeRatio kFailureAfterThreads({"logging a failure after 5,000 threads ended",
                                      LogFailure<Copy<5000, false>>},
                                     {"logging a failure where none has", LogFailure<Copy<0, false>>}, 1.3);
const TimeRatio kGetLogBesideLogs({"GetLog beside 5,000 logs of other threads", GetLog<Copy<5000, true>>},
                                  {"GetLog beside one", GetLog<Copy<1, true>>}, 1.3);

} // namespace
