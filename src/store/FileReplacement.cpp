#include "store/FileReplacement.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "runtime/ScopeExit.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// One fixed name, so that the next save clears away what a killed one left behind.
constexpr wchar_t kSideFileSuffix[] = L".saving";
constexpr DWORD kCopyPieceBytes = 64 * 1024;

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ENCRYPTED |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What a new file takes over from the one it replaces or copies.
struct Looks {
    DWORD attributes = 0;
    std::vector<std::byte> security;
};

struct Original {
    std::wstring path; // The target, if it is a symbolic link, which must stay one.
    Looks looks;
};

[[noreturn]] void ThrowCannotOpen(const std::wstring& path)
{
    ThrowUserError(CP_E_SAVE, L"Could not open config file for writing: " + path);
}

void CheckWrite(bool succeeded, const std::wstring& path)
{
    if (!succeeded) {
        ThrowUserError(CP_E_SAVE, L"Could not write config file: " + path);
    }
}

// A virus scanner or an indexer may hold a file for a moment, above all one that was just written.
template <typename Step>
bool WithPatience(const Step& step)
{
    constexpr int kRetries = 8;
    constexpr DWORD kPauseMs = 50;
    for (int retry = 0; !step(); ++retry) {
        if (retry == kRetries ||
            (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED)) {
            return false;
        }
        Sleep(kPauseMs);
    }
    return true;
}

bool IsDiskFull(DWORD error)
{
    constexpr DWORD kDiskQuotaExceeded = 1295; // Not every set of headers names it.
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kDiskQuotaExceeded;
}

// Some network and virtual file systems have nothing to flush.
bool Flush(HANDLE file)
{
    return FlushFileBuffers(file) || GetLastError() == ERROR_INVALID_FUNCTION ||
           GetLastError() == ERROR_NOT_SUPPORTED;
}

// All of the file's attributes, and its access list.
Looks LooksOf(HANDLE file)
{
    Looks looks;
    if (BY_HANDLE_FILE_INFORMATION info{}; GetFileInformationByHandle(file, &info)) {
        looks.attributes = info.dwFileAttributes;
    }
    DWORD size = 0;
    GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    looks.security.resize(size);
    if (!GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, looks.security.data(), size, &size)) {
        looks.security.clear();
    }
    return looks;
}

// Renaming over a file asks for less than writing to it, so this is also where a read-only or locked file
// fails.
Original InspectOriginal(const std::wstring& path)
{
    Original original{path, {}};
    UniqueHandle file;
    const auto open = [&] {
        file = OpenFileHandle(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING);
        return static_cast<bool>(file);
    };
    if (!WithPatience(open)) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            ThrowCannotOpen(path);
        }
        return original;
    }

    original.looks = LooksOf(file.Get());
    if (original.looks.attributes & FILE_ATTRIBUTE_READONLY) {
        ThrowCannotOpen(path);
    }
    original.looks.attributes &= kKeptAttributes;

    std::wstring target(kLongestPath, L'\0');
    if (const DWORD length = GetFinalPathNameByHandleW(file.Get(), target.data(), kLongestPath, 0);
        length > 0 && length < kLongestPath) {
        original.path = target.substr(0, length);
    }
    return original;
}

// One atomic step, unlike ReplaceFileW. It goes through the handle, so that nobody can get at the new file
// between its last write and its new name.
bool RenameOver(HANDLE file, const std::wstring& target)
{
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> request(sizeof(FILE_RENAME_INFO) + nameBytes);
    FILE_RENAME_INFO header{};
    header.ReplaceIfExists = TRUE;
    header.FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(request.data(), &header, sizeof(header));
    std::memcpy(&request[offsetof(FILE_RENAME_INFO, FileName)], target.c_str(), nameBytes + sizeof(wchar_t));

    return WithPatience([&] {
        return SetFileInformationByHandle(file, FileRenameInfo, request.data(),
                                          static_cast<DWORD>(request.size()));
    });
}

// The name `target` is given to a new file, whatever it stood for: a link or a hard link is replaced, never
// written through. False, with nothing changed, where the folder takes no new file or the name may not be
// replaced (a folder, for one). Failures name `path`, the caller's name for the file.
// `write` fills the new file, and tells whether it could.
template <typename Write>
bool WriteBesideAndRename(const std::wstring& target, Looks looks, Write write, const std::wstring& path)
{
    const std::wstring sidePath = target + kSideFileSuffix;
    DeleteFileW(sidePath.c_str());

    SECURITY_ATTRIBUTES security{sizeof(security), looks.security.empty() ? nullptr : looks.security.data(),
                                 FALSE};
    const UniqueHandle side = OpenFileHandle(sidePath, GENERIC_WRITE | DELETE, 0, CREATE_NEW,
                                             looks.attributes | FILE_ATTRIBUTE_ARCHIVE, &security);
    if (!side) {
        CheckWrite(!IsDiskFull(GetLastError()), path);
        return false;
    }

    bool renamed = false;
    const ScopeExit discard([&] {
        if (!renamed) {
            FILE_DISPOSITION_INFO deletion{TRUE};
            SetFileInformationByHandle(side.Get(), FileDispositionInfo, &deletion, sizeof(deletion));
        }
    });
    CheckWrite(write(side.Get()) && Flush(side.Get()), path);
    renamed = RenameOver(side.Get(), target);
    CheckWrite(renamed || !IsDiskFull(GetLastError()), path);
    return renamed;
}

// Readers stop at the first NUL. So the room is claimed with NULs, which leaves the old text good if the disk
// fills up, and the new text is good from the moment that its one write ends.
void WriteInPlace(const std::wstring& path, std::string_view text)
{
    UniqueHandle file = OpenFileHandle(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
    const bool isNew = GetLastError() != ERROR_ALREADY_EXISTS;
    std::uint64_t oldSize = 0;
    if (!file || !SeekFile(file.Get(), 0, FILE_END, &oldSize)) {
        ThrowCannotOpen(path);
    }
    const auto cutTo = [&](std::uint64_t size) {
        return SeekFile(file.Get(), static_cast<std::int64_t>(size), FILE_BEGIN) && SetEndOfFile(file.Get());
    };

    if (text.size() > oldSize && !WriteAll(file.Get(), std::string(text.size() - oldSize, '\0'))) {
        const ScopeExit undo([&] {
            cutTo(oldSize);
            file.Reset();
            if (isNew) {
                DeleteFileW(path.c_str()); // An empty file would pass for the user's settings.
            }
        });
        CheckWrite(false, path);
    }
    const std::string terminated = std::string(text).append(text.size() < oldSize ? 1 : 0, '\0');
    CheckWrite(SeekFile(file.Get(), 0, FILE_BEGIN) && WriteAll(file.Get(), terminated) &&
                   cutTo(text.size()) && Flush(file.Get()),
               path);
}

} // namespace

void ReplaceConfigFile(const std::wstring& path, std::string_view text)
{
    const Original original = InspectOriginal(path);
    const auto writeText = [&](HANDLE file) { return WriteAll(file, text); };
    if (!WriteBesideAndRename(original.path, original.looks, writeText, path)) {
        WriteInPlace(path, text);
    }
}

void CopyConfigFile(const std::wstring& source, const std::wstring& copy)
{
    const UniqueHandle file = OpenFileHandle(source, GENERIC_READ, kShareReadWrite, OPEN_EXISTING);
    ThrowUnless(static_cast<bool>(file), CP_E_OPEN, L"Could not read config file");
    Looks looks = LooksOf(file.Get());
    looks.attributes &= kKeptAttributes;

    // Piece by piece, as a file kept for being too large to load may be of any size.
    const auto copyBytes = [&](HANDLE side) {
        std::string piece;
        while (true) {
            ThrowUnless(ReadUpTo(file.Get(), kCopyPieceBytes, &piece), CP_E_SHORT_READ,
                        L"Config file read failed");
            if (piece.empty()) {
                return true;
            }
            if (!WriteAll(side, piece)) {
                return false;
            }
        }
    };
    const bool copied = WriteBesideAndRename(copy, looks, copyBytes, copy);
    if (!copied) {
        ThrowCannotOpen(copy);
    }
}
