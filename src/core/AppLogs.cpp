// The logs in the suite's log folder, and tracking over the registered log manager.

#include "core/AppFolderMgr.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogFile.h"
#include "runtime/LogMgr.h"
#include "runtime/LogTracker.h"
#include "runtime/MasterLog.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

constexpr std::size_t kOldLogsKept = 5;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kSecondsPerDay = 86'400;
// In UTF-16 code units, on every file system that Windows writes to.
constexpr std::size_t kLongestFileName = 255;

void GetAppLogFile_GetLogFolder(std::wstring* out)
{
    g_AppFolderMgr.GetLogFileLocation(out);
}

void GetAppLogFile_MakeLogFileName(std::wstring* out)
{
    *out = RemoveExtension(GetProcessExeFileName()) + L"-app.log";
}

std::shared_ptr<IQXLog> GetDefaultLog()
{
    const auto logs = GetLogMgr();
    return logs ? logs->GetDefaultLog() : nullptr;
}

// To the whole second.
std::uint64_t ADayAgo()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (FileTimeToUInt64(now) / kTicksPerSecond - kSecondsPerDay) * kTicksPerSecond;
}

// A drive, a stream or a separator would let a caller write or delete outside the log folder.
bool HoldsPathSyntax(const std::wstring& name)
{
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

// Windows sees a name only up to a NUL, and takes no other control character in one, nor the characters that
// stand for others in a pattern or that the command line gives a meaning.
bool HoldsForbiddenCharacter(std::wstring_view name)
{
    return name.find_first_of(L"<>\"|?*") != std::wstring_view::npos ||
           std::ranges::any_of(name, [](wchar_t c) { return c < L' ' || (c >= L'\x7F' && c <= L'\x9F'); });
}

// Windows opens these in any folder, in any letter case and with any extension, as devices.
constexpr std::wstring_view kDeviceNames[] = {
    L"CON",  L"PRN",       L"AUX",       L"NUL",       L"CONIN$",    L"CONOUT$", L"COM0", //
    L"COM1", L"COM2",      L"COM3",      L"COM4",      L"COM5",      L"COM6",    L"COM7", //
    L"COM8", L"COM9",      L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT0",    L"LPT1", //
    L"LPT2", L"LPT3",      L"LPT4",      L"LPT5",      L"LPT6",      L"LPT7",    L"LPT8", //
    L"LPT9", L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
};

bool IsDeviceName(std::wstring_view name)
{
    // Windows drops the dots and blanks that end a name, and the blanks before its extension.
    name = name.substr(0, name.find_last_not_of(L". ") + 1);
    std::wstring_view base = name.substr(0, name.find(L'.'));
    base = base.substr(0, base.find_last_not_of(L' ') + 1);
    return std::ranges::any_of(kDeviceNames, [&](std::wstring_view device) {
        return CompareStringOrdinal(base.data(), static_cast<int>(base.size()), device.data(),
                                    static_cast<int>(device.size()), TRUE) == CSTR_EQUAL;
    });
}

bool DeleteOldLogs_IsAccessedBefore(std::uint64_t cutoff, const WIN32_FIND_DATAW& file)
{
    return FileTimeToUInt64(file.ftLastAccessTime) <= cutoff;
}

} // namespace

std::shared_ptr<IQXLog> CONFIGLIB::GetAppLogFile()
{
    return std::make_shared<CLogFile>(GetAppLogFile_GetLogFolder, GetAppLogFile_MakeLogFileName);
}

std::shared_ptr<IQXLog> CONFIGLIB::GetLogFile(const std::wstring& name)
{
    std::shared_ptr<IQXLog> log;
    CatchAndReport([&] {
        // Windows drops the dots and blanks that end a name, which leaves this folder or its parent.
        const bool isDotsOnly = !name.empty() && name.find_first_not_of(L". ") == std::wstring::npos;
        if (name.size() > kLongestFileName || HoldsPathSyntax(name) || HoldsForbiddenCharacter(name) ||
            !IsWholeUtf16(name) || isDotsOnly || IsDeviceName(name)) {
            ThrowStepError(E_INVALIDARG, L"Checking log file name " + name);
        }
        // When the folder is not to be had, the folder manager has said why.
        if (std::wstring folder; SUCCEEDED(g_AppFolderMgr.GetLogFileLocation(&folder))) {
            // A log is opened by a plain path, which Windows takes only within that length.
            if (WithTrailingBackslash(folder).size() + name.size() >= MAX_PATH) {
                ThrowStepError(E_INVALIDARG, L"Checking log file name " + name);
            }
            log = std::make_shared<CLogFile>(folder, name);
        }
    });
    return log;
}

std::shared_ptr<INTERNAL_IFC::ILogTracker> CONFIGLIB::BeginLogTracking(int maxMessages, bool forward)
{
    auto tracker = std::make_shared<CLogTracker>(maxMessages, forward ? GetDefaultLog() : nullptr);
    if (const auto logs = GetLogMgr()) {
        logs->PushTempLog(tracker);
    }
    return tracker;
}

void CONFIGLIB::EndLogTracking()
{
    if (const auto logs = GetLogMgr()) {
        logs->PopTempLog(false);
    }
}

std::shared_ptr<INTERNAL_IFC::IMasterLog> CONFIGLIB::CreateMasterLog(const std::wstring& name,
                                                                     int maxActivities, int maxMessages)
{
    return std::make_shared<CMasterLog>(name, maxActivities, maxMessages, GetDefaultLog());
}

HRESULT CONFIGLIB::DeleteOldLogs(const std::wstring& prefix)
{
    return CatchAndReport([&] {
        ThrowUnless(!HoldsPathSyntax(prefix), E_INVALIDARG, L"Checking log prefix");
        std::wstring folder;
        ThrowIfFailed(g_AppFolderMgr.GetLogFileLocation(&folder), L"Getting log file location");

        FoundFiles files;
        const int found = FindFiles(CombinePath(folder, prefix + L"*"), &files,
                                    std::bind_front(DeleteOldLogs_IsAccessedBefore, ADayAgo()));

        std::ranges::sort(files, {},
                          [](const auto& file) { return FileTimeToUInt64(file->ftLastWriteTime); });
        for (std::size_t i = 0; i + kOldLogsKept < files.size(); ++i) {
            DeleteFileW(CombinePath(folder, files[i]->cFileName).c_str());
        }
        return HRESULT{found};
    });
}
