#pragma once

// Thin forms of the system's file calls. Each leaves the cause of a failure in the last-error code.

#include "runtime/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

/// Every kind of sharing. A reader of a file that saves replace allows it all, as a save's handles ask for
/// DELETE.
inline constexpr DWORD kShareAny = kShareReadWrite | FILE_SHARE_DELETE;

/// The most that is ever read into memory at once: 500 MiB.
inline constexpr std::uint64_t kMaxWholeFileSize = 0x1F400000;

/// The largest configuration or language file that is read, here and in the suite's other programs; nothing
/// larger is saved.
inline constexpr std::uint64_t kMaxConfigFileSize = 0x9FFFFF;

/// Throws HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), as a user error that names the kind of file, its path and
/// its size, when a file that is read whole is larger than what its kind may hold. A reader reads one byte
/// beyond `limit`, so that a file that grew meanwhile shows too.
void ThrowIfTooLargeToRead(std::uint64_t size, std::uint64_t limit, const wchar_t* kind,
                           const std::wstring& path);

/// Runs `step` until it succeeds, as long as it is refused the way that a virus scanner or an indexer refuses
/// a file that it holds for a moment, above all one that was just written, or a rename is refused while
/// another process reads the file: through pauses from 1 ms, doubling up to 10 ms, until they add up to 0.4 s
/// (405 ms, 44 tries). Only the pauses asked for count, so a busy machine, or a coarser timer than Wine's,
/// waits longer, never less. Short pauses find the moments between the reads of busy readers. `isLasting`
/// tells a refusal that no wait can end. False, with the last refusal's error as the last error, when it
/// never succeeded.
template <typename Step, typename IsLasting>
bool WithPatience(const Step& step, const IsLasting& isLasting)
{
    constexpr DWORD kPatienceMs = 400;
    constexpr DWORD kLongestPauseMs = 10;
    DWORD waited = 0;
    for (DWORD pause = 1; !step(); pause = std::min(pause * 2, kLongestPauseMs)) {
        const DWORD error = GetLastError();
        if (waited >= kPatienceMs || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            isLasting()) {
            SetLastError(error);
            return false;
        }
        Sleep(pause);
        waited += pause;
    }
    return true;
}

/// Opens an existing file for reading, sharing every kind of access, with the patience of WithPatience; a
/// folder under the name is refused at once. The owner is empty after a failure.
UniqueHandle OpenToRead(const std::wstring& path);

/// CreateFileW; the owner is empty after a failure.
UniqueHandle OpenFileHandle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD attributes = FILE_ATTRIBUTE_NORMAL,
                            SECURITY_ATTRIBUTES* security = nullptr);

/// False unless every byte was written.
bool WriteAll(HANDLE file, std::string_view bytes);

/// Reads `count` bytes, or fewer at the end of the file.
bool ReadUpTo(HANDLE file, DWORD count, std::string* out);

/// `newPosition` may be null, and is set only on success.
bool SeekFile(HANDLE file, std::int64_t offset, DWORD origin, std::uint64_t* newPosition = nullptr);

bool QueryFileSize(HANDLE file, std::uint64_t* size);

/// Whether two names lead to one file: by the file's identity where both can be opened, so that another
/// spelling, a second name or a link counts, and by their absolute forms otherwise.
bool IsSameFile(const std::wstring& one, const std::wstring& other);

/// 0 when the file cannot be asked, a missing one included.
std::uint64_t QueryLastWriteTime(const std::wstring& path);

/// What tells one content of a file from another without reading it: which file the name leads to (its index
/// on its volume), its size and its last-write time. A file written anew under the name, or copied over it
/// with its times kept, is no longer the one seen.
struct FileState {
    bool present = false;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;

    bool operator==(const FileState&) const = default;
};

/// Of an open file, of which it asks nothing that costs more than a look at the file itself.
FileState FileStateOf(HANDLE file);

/// Absent only for a missing file. A file that cannot be asked is present, with nothing else known, and so
/// is never the state of one that could.
FileState QueryFileState(const std::wstring& path);

/// The same without the file's index, for a name that is not to be opened: such a state is never that of a
/// file whose index is known, and WithIdentity completes it.
FileState QuickFileState(const std::wstring& path);

/// The state of the file at `path`, where its size and last-write time are still those of `quick`; `quick`
/// where they are not, as it is then no longer the file that `quick` saw.
FileState WithIdentity(const std::wstring& path, const FileState& quick);

constexpr std::uint64_t FileTimeToUInt64(FILETIME time)
{
    return std::uint64_t{time.dwHighDateTime} << 32U | time.dwLowDateTime;
}

constexpr FILETIME UInt64ToFileTime(std::uint64_t time)
{
    return {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32U)};
}

using FoundFiles = std::vector<std::shared_ptr<WIN32_FIND_DATAW>>;

/// Counts the entries that match the pattern and the filter, "." and ".." aside, and appends them to `out`;
/// it stops at the `limit`th of them. `out` may be null and `filter` empty. A complete listing leaves
/// ERROR_NO_MORE_FILES as the last error.
int FindFiles(const std::wstring& pattern, FoundFiles* out,
              const std::function<bool(const WIN32_FIND_DATAW&)>& filter = {},
              int limit = std::numeric_limits<int>::max());
