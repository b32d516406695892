#include "Goals.h"
#include "runtime/Files.h"
#include "runtime/LogFile.h"
#include "support/Sandbox.h"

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

const TimeRatio kEntry({"a log entry", LogEntry}, {"mutex, open, seek, three writes, close", BareAppend},
                       1.3);

} // namespace
