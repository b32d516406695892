#include "stand-in/Launches.h"

#include <windows.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr ULONGLONG kTimeoutMs = 60000;

// The file of a running program cannot be opened for writing.
void WaitUntilNotRunning(const std::filesystem::path& program)
{
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    while (!std::fstream(program, std::ios::in | std::ios::out)) {
        if (GetTickCount64() > deadline) {
            throw std::runtime_error("the application is missing or does not end");
        }
        Sleep(5);
    }
}

} // namespace

std::vector<std::wstring> TakeLaunches(const std::filesystem::path& program)
{
    WaitUntilNotRunning(program);

    const std::filesystem::path path = GetLaunchRecordPath(program);
    std::vector<std::wstring> lines;
    std::ifstream record(path, std::ios::binary);
    std::wstring line;
    for (wchar_t character = 0; record.read(reinterpret_cast<char*>(&character), sizeof(character));) {
        if (character != L'\0') {
            line += character;
        } else {
            lines.push_back(std::exchange(line, {}));
        }
    }
    record.close();
    DeleteFileW(path.c_str());
    return lines;
}
