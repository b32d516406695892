/*
 * Appends stamped entries to a text file that other threads and processes may be writing too. The
 * first entry asks the sources for the path, makes a named mutex from it and cuts an oversized
 * file; after that, LogBuffer does each write while holding that mutex. Log and LogError reach
 * LogBuffer by way of LogNarrow. A failed write leaves a short code behind, which the next
 * successful entry adds to the file. m_lock guards only the set-up state and is left before the
 * named mutex is waited for.
 */
#include "runtime/LogFile.h"

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogMgr.h"
#include "runtime/Paths.h"
#include "runtime/ScopeExit.h"
#include "runtime/Text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kBytesKeptAtFirstUse = 512000;

// Padded(7, 2) gives "07". A number wider than the field stays whole: std::min keeps the unsigned
// subtraction from wrapping.
std::string Padded(unsigned number, std::size_t width)
{
    const std::string digits = std::to_string(number);
    return std::string(width - std::min(width, digits.size()), '0') + digits;
}

// "2024.03.07 09:05:02:045 (4312.9876) "
std::string MakeStamp()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return std::to_string(now.wYear) + '.' + Padded(now.wMonth, 2) + '.' + Padded(now.wDay, 2) + ' ' +
           Padded(now.wHour, 2) + ':' + Padded(now.wMinute, 2) + ':' + Padded(now.wSecond, 2) + ':' +
           Padded(now.wMilliseconds, 3) + " (" + std::to_string(GetCurrentProcessId()) + '.' +
           std::to_string(GetCurrentThreadId()) + ") ";
}

void Require(bool succeeded, const wchar_t* step)
{
    if (!succeeded) {
        ThrowError(step);
    }
}

// Copies the last keepBytes to the start of the file and ends the file there. Of 600000 bytes with
// keepBytes 512000, the first 88000 go, so the kept text may start in the middle of a line. A file
// that is no larger stays as it is.
void KeepTail(HANDLE file, int keepBytes)
{
    std::uint64_t size = 0;
    if (!QueryFileSize(file, &size) || std::cmp_less_equal(size, keepBytes)) {
        return;
    }
    std::string tail;
    Require(SeekFile(file, -keepBytes, FILE_END), L"Setting pointer to truncate point");
    Require(ReadUpTo(file, static_cast<DWORD>(keepBytes), &tail), L"Reading from truncate point");
    Require(SeekFile(file, 0, FILE_BEGIN), L"Setting pointer to beginning of file");
    Require(WriteAll(file, tail) && SetEndOfFile(file), L"Writing untruncated data");
}

} // namespace

CLogFile::CLogFile(const std::wstring& folder, const std::wstring& name)
    : CLogFile([folder](std::wstring* out) { *out = folder; }, [name](std::wstring* out) { *out = name; })
{}

CLogFile::CLogFile(TextSource folderSource, TextSource nameSource)
    : m_folderSource(std::move(folderSource)), m_nameSource(std::move(nameSource))
{}

HRESULT CLogFile::LogBuffer(const char* data, int length)
{
    // A log must not make its caller fail. It never throws, and an entry that cannot be written is lost.
    const LastErrorKeeper keeper;
    CatchAndReport([&] { return Initialise(); }, {ReportTo::Nowhere});
    const auto mutex = GetMutex();
    if (!mutex) {
        return CP_E_NO_LOG_PATH;
    }

    if (CNamedMutexLock fileLock; fileLock.Lock(mutex)) {
        // The handlers lie inside the lock's scope because they change m_pendingMarkers, which the
        // mutex guards. A lost entry still returns S_OK.
        try {
            Append({data, static_cast<std::size_t>(std::max(length, 0))});
        } catch (const CCP_Exception&) {
            m_pendingMarkers += "L1";
        } catch (...) {
            m_pendingMarkers += "L2";
        }
    }
    return S_OK;
}

HRESULT CLogFile::Log(const std::wstring& text)
{
    return LogNarrow(ToUtf8NoThrow(text));
}

HRESULT CLogFile::LogError(const CCP_Exception* error, const std::wstring& text)
{
    return Log(error ? error->GetDescription(false) : text);
}

void CLogFile::Clear()
{
    if (CNamedMutexLock fileLock; fileLock.Lock(GetMutex())) {
        DeleteFileW(m_path.c_str());
    }
}

HRESULT CLogFile::LogNarrow(const std::string& text)
{
    if (text.empty()) {
        return S_FALSE;
    }
    // "a\r\nb" becomes "a. b", which keeps such a text on one line; LogBuffer itself leaves line
    // breaks alone.
    std::string line = text;
    ReplaceAll(line, "\r\n", ". ");
    return LogBuffer(line.data(), static_cast<int>(line.size()));
}

HRESULT CLogFile::Initialise()
{
    const DWORD thread = GetCurrentThreadId();
    CQXCritSecLock lock(&m_lock);
    if (m_mutex) {
        return S_OK;
    }
    // A source that logs straight to this object comes back here on its own thread; refusing it
    // ends the recursion. Other threads are let through and may ask the sources as well.
    if (std::ranges::count(m_threadsSettingUp, thread) > 0) {
        return CP_E_REENTERED;
    }
    m_threadsSettingUp.push_back(thread);
    const ScopeExit done([&] {
        lock.Lock();
        std::erase(m_threadsSettingUp, thread);
    });

    // Finding the folder takes other locks, whose holders may be logging at this moment.
    lock.Unlock();
    std::wstring path = AskForPath();
    std::shared_ptr<CNamedMutex> mutex;
    if (path.empty() || FAILED(CreateNamedMutex(path.c_str(), &mutex))) {
        return CP_E_NO_LOG_PATH;
    }

    lock.Lock();
    // Another thread may have finished while the lock was left. Only the first to get here stores
    // its path and mutex and truncates the file; a later one drops its own.
    if (!m_mutex) {
        m_path = std::move(path);
        m_mutex = std::move(mutex);
        // Truncate waits for the file's mutex, so m_lock must be left first.
        lock.Unlock();
        Truncate(kBytesKeptAtFirstUse);
    }
    return S_OK;
}

std::wstring CLogFile::AskForPath() const
{
    // A source that keeps failing would otherwise add its own reports to every entry.
    const CCurrentLogMute mute;
    std::wstring folder;
    std::wstring name;
    m_folderSource(&folder);
    m_nameSource(&name);
    return folder.empty() || name.empty() ? L"" : WithTrailingBackslash(folder) + name;
}

HRESULT CLogFile::Truncate(int keepBytes)
{
    CNamedMutexLock fileLock;
    if (!fileLock.Lock(GetMutex())) {
        return S_OK;
    }
    try {
        if (const auto file =
                OpenFileHandle(m_path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING)) {
            KeepTail(file.Get(), keepBytes);
        }
    } catch (...) {
        m_pendingMarkers += "T1";
    }
    return S_OK;
}

// The caller holds the file's mutex.
void CLogFile::Append(std::string_view data)
{
    const std::string stamp = MakeStamp();
    const UniqueHandle file = OpenFileHandle(m_path, GENERIC_WRITE, kShareReadWrite, OPEN_ALWAYS);
    Require(file && SeekFile(file.Get(), 0, FILE_END), L"Creating log file");
    Require(WriteAll(file.Get(), stamp), L"Writing date to log file");
    Require(WriteAll(file.Get(), data), L"Writing data to log file");

    const std::string end =
        m_pendingMarkers.empty() ? "\r\n" : "\r\nLog errors: " + m_pendingMarkers + "\r\n";
    Require(WriteAll(file.Get(), end), L"Writing CRLF to log file");
    // Reached only when the whole entry got through; after a failure above, the codes stay for the
    // next try.
    m_pendingMarkers.clear();
}

std::shared_ptr<CNamedMutex> CLogFile::GetMutex()
{
    const CQXCritSecLock lock(&m_lock);
    return m_mutex;
}
