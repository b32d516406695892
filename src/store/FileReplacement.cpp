#include "store/FileReplacement.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "runtime/ProcessSeed.h"
#include "runtime/ScopeExit.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

// A file being written beside its target is named after it: "<target>.<16 hexadecimal digits>.saving".
// Whoever may write into the folder can put anything under a fixed name, so each file gets a name that
// nothing has yet, and only such a name is ever cleared.
constexpr wchar_t kSideFileSuffix[] = L".saving";
constexpr std::size_t kFreshDigits = 16;
// Anything standing under that many fresh names was put there on purpose.
constexpr int kFreshNameTries = 8;
constexpr DWORD kCopyPieceBytes = 64 * 1024;

// What a save can lose nothing by clearing has none of these, and no second name.
constexpr DWORD kNotPlain =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;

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

// Differs at each call and between processes, so that two saves never pick one name.
std::wstring FreshDigits()
{
    constinit static std::atomic<std::uint64_t> s_drawn{0};
    std::uint64_t number =
        SpreadBits(DrawProcessSeed(SeedPurpose::FileName) + s_drawn.fetch_add(1, std::memory_order_relaxed));
    std::wstring digits(kFreshDigits, L'0');
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, number >>= 4U) {
        *digit = L"0123456789abcdef"[number & 0xFU];
    }
    return digits;
}

bool IsNameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool IsSameName(std::wstring_view one, std::wstring_view other)
{
    return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// A name that only a SideFile makes for a file of that leaf.
bool IsSideName(std::wstring_view leaf, std::wstring_view name)
{
    const std::wstring_view suffix = kSideFileSuffix;
    if (name.size() != leaf.size() + 1 + kFreshDigits + suffix.size() || !name.ends_with(suffix) ||
        !IsSameName(name.substr(0, leaf.size()), leaf) || name[leaf.size()] != L'.') {
        return false;
    }
    const std::wstring_view digits = name.substr(leaf.size() + 1, kFreshDigits);
    return digits.find_first_not_of(L"0123456789abcdef") == std::wstring_view::npos;
}

// Empty when it cannot be had. Under Wine, it is where a host's symbolic link leads.
std::wstring FinalPathOf(HANDLE file)
{
    std::wstring path(kLongestPath, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, path.data(), kLongestPath, 0);
    path.resize(length > 0 && length < kLongestPath ? length : 0);
    return path;
}

// A folder may hold any number of side names, and what a save may not clear stays there. So each save looks
// at a bounded share of them, and the saves of a process go through the shares in turn: the names whose
// digits begin with the same few digits, in the order of their names, so that the next save takes a share up
// where the last one left it. A share that lists longer than one save may list is split into the sixteen
// shares of one digit more. A process starts at one of the sixteen shares of one digit, drawn anew, so that
// processes that save once each take on another part of the names, past any that stay. Under Wine each
// listing looks through the whole folder, and beyond that costs half a microsecond for each name that
// matches, however few of them it gives, and opening an entry a tenth of a millisecond or more: a first save
// beside 100,000 side names that listed all of them would spend 50 ms more.
constexpr int kListedPerSave = 256;
constexpr std::size_t kOpenedPerSave = 16;

// Where the next save of a target goes on with its side names.
struct Sweep {
    std::wstring digits; // What the digits of the share's names begin with; nothing for all of them.
    std::wstring after;  // The last name of the share that was looked at; empty before its first.
};

std::wstring FirstShare()
{
    return {L"0123456789abcdef"[SpreadBits(DrawProcessSeed(SeedPurpose::SweepStart)) & 0xFU]};
}

// Saves of one target take turns under its mutex, but other targets are saved meanwhile. A process saves few
// files.
class SweepTable {
public:
    Sweep Find(const std::wstring& target)
    {
        AcquireSRWLockExclusive(&m_lock);
        const auto found = std::ranges::find(m_sweeps, target, &Entry::target);
        std::optional<Sweep> sweep;
        if (found != m_sweeps.end()) {
            sweep = found->sweep;
        }
        ReleaseSRWLockExclusive(&m_lock);
        return sweep ? *std::move(sweep) : Sweep{FirstShare(), {}};
    }

    void Keep(const std::wstring& target, Sweep sweep)
    {
        // A sweep that is dropped starts again at a share drawn anew, which costs only time.
        constexpr std::size_t kMostTargets = 64;
        AcquireSRWLockExclusive(&m_lock);
        if (const auto found = std::ranges::find(m_sweeps, target, &Entry::target); found != m_sweeps.end()) {
            found->sweep = std::move(sweep);
        } else {
            if (m_sweeps.size() == kMostTargets) {
                m_sweeps.clear();
            }
            m_sweeps.push_back({target, std::move(sweep)});
        }
        ReleaseSRWLockExclusive(&m_lock);
    }

private:
    struct Entry {
        std::wstring target;
        Sweep sweep;
    };

    SRWLOCK m_lock = SRWLOCK_INIT;
    std::vector<Entry> m_sweeps;
};

SweepTable& Sweeps()
{
    static SweepTable table;
    return table;
}

// The share that follows in the order of the names. After the last of all comes the first, which holds them
// all, so that a folder with few side names is gone through by one save.
void MoveToNextShare(std::wstring* digits)
{
    while (!digits->empty() && digits->back() == L'f') {
        digits->pop_back();
    }
    if (!digits->empty()) {
        wchar_t& last = digits->back();
        last = last == L'9' ? L'a' : static_cast<wchar_t>(last + 1);
    }
}

// Of the target's side names, those that this save looks at, and where the next save goes on.
std::vector<std::wstring> NamesToLookAt(const std::wstring& target, std::wstring_view leaf)
{
    Sweep sweep = Sweeps().Find(target);
    const bool isOneName = sweep.digits.size() == kFreshDigits;
    FoundFiles listed;
    // A listing that stops at the limit may have left some out.
    const bool isWholeShare =
        FindFiles(target + L"." + sweep.digits + (isOneName ? L"" : L"*") + kSideFileSuffix, &listed, {},
                  kListedPerSave) < kListedPerSave;

    std::set<std::wstring> inShare;
    for (const auto& entry : listed) {
        const std::wstring_view name = entry->cFileName;
        if ((entry->dwFileAttributes & kNotPlain) == 0 && IsSideName(leaf, name) &&
            name.substr(leaf.size() + 1).starts_with(sweep.digits)) {
            inShare.emplace(name);
        }
    }
    std::vector<std::wstring> names;
    auto next = inShare.upper_bound(sweep.after);
    for (; next != inShare.end() && names.size() < kOpenedPerSave; ++next) {
        names.push_back(*next);
    }
    const bool isShareLeft = next != inShare.end();

    if (!isWholeShare && !isOneName) {
        sweep.digits += L'0';
        sweep.after.clear();
    } else if (isShareLeft) {
        sweep.after = names.back();
    } else {
        MoveToNextShare(&sweep.digits);
        sweep.after.clear();
    }
    Sweeps().Keep(target, std::move(sweep));
    return names;
}

// A save that was killed leaves its file behind, which later saves of the same target clear: within the first
// sixteen of a process, and then at each save, unless the folder holds more side names than one save looks
// at. Nobody else makes such names, but anybody may put something under one: only a plain file is cleared,
// with no other name and not read-only, that leads nowhere else and that no one holds open (a save in
// progress holds its own). It is deleted through the handle that was checked, never by its name, which Wine
// would follow.
void ClearEndedSaves(const std::wstring& target)
{
    const std::size_t slash = target.find_last_of(L'\\');
    if (slash == std::wstring::npos) {
        return;
    }
    const std::wstring folder = target.substr(0, slash + 1);
    const std::vector<std::wstring> names =
        NamesToLookAt(target, std::wstring_view(target).substr(slash + 1));
    if (names.empty()) {
        return;
    }
    const UniqueHandle folderHandle =
        OpenFileHandle(folder, FILE_READ_ATTRIBUTES, kShareAny, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    std::wstring finalFolder = folderHandle ? FinalPathOf(folderHandle.Get()) : L"";
    if (finalFolder.empty()) {
        return;
    }
    if (!finalFolder.ends_with(L'\\')) {
        finalFolder += L'\\';
    }

    for (const std::wstring& name : names) {
        const UniqueHandle file = OpenFileHandle(folder + name, DELETE | FILE_READ_ATTRIBUTES, 0,
                                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
        // Under Wine these two ask less than GetFileInformationByHandle, which asks the volume too.
        FILE_BASIC_INFO basic{};
        FILE_STANDARD_INFO standard{};
        if (file && GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof(basic)) &&
            (basic.FileAttributes & kNotPlain) == 0 &&
            GetFileInformationByHandleEx(file.Get(), FileStandardInfo, &standard, sizeof(standard)) &&
            standard.NumberOfLinks == 1 && IsSameName(FinalPathOf(file.Get()), finalFolder + name)) {
            FILE_DISPOSITION_INFO deletion{TRUE};
            SetFileInformationByHandle(file.Get(), FileDispositionInfo, &deletion, sizeof(deletion));
        }
    }
}

// False for what a new file must not replace: a folder, a read-only file, or a link to either.
bool MayBeReplaced(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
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
// fails. Loads may read the file meanwhile, and saves under other spellings inspect it too.
Original InspectOriginal(const std::wstring& path)
{
    Original original{path, {}};
    UniqueHandle file;
    const auto open = [&] {
        file = OpenFileHandle(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAny, OPEN_EXISTING);
        return static_cast<bool>(file);
    };
    if (!WithPatience(open, [&] { return !MayBeReplaced(path); })) {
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

    if (std::wstring target = FinalPathOf(file.Get()); !target.empty()) {
        original.path = std::move(target);
    }
    return original;
}

// A new file beside a target, under a name of its own, which it loses again unless it takes another.
class SideFile {
public:
    // Empty where the folder takes no new file; the last-error code then says why.
    SideFile(const std::wstring& target, Looks looks)
    {
        ClearEndedSaves(target);
        SECURITY_ATTRIBUTES security{sizeof(security),
                                     looks.security.empty() ? nullptr : looks.security.data(), FALSE};
        for (int attempt = 0; !m_file && attempt < kFreshNameTries; ++attempt) {
            // Loads may read it as soon as it has the target's name, while this handle is still open, and
            // saves under other spellings inspect it, which asks for write access.
            m_file = OpenFileHandle(target + L"." + FreshDigits() + kSideFileSuffix, GENERIC_WRITE | DELETE,
                                    kShareReadWrite, CREATE_NEW, looks.attributes | FILE_ATTRIBUTE_ARCHIVE,
                                    &security);
            if (!m_file && !IsNameTaken(GetLastError())) {
                break;
            }
        }
    }

    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    ~SideFile()
    {
        if (m_file && !m_named) {
            const DWORD error = GetLastError();
            FILE_DISPOSITION_INFO deletion{TRUE};
            SetFileInformationByHandle(m_file.Get(), FileDispositionInfo, &deletion, sizeof(deletion));
            SetLastError(error);
        }
    }

    explicit operator bool() const { return static_cast<bool>(m_file); }
    HANDLE Get() const { return m_file.Get(); }

    /// One atomic step, unlike ReplaceFileW. It goes through the handle, so that nobody can get at the file
    /// between its last write and its new name. False, with nothing changed, where `name` may not be replaced
    /// or, without `replace`, where anything has it.
    bool TakeName(const std::wstring& name, bool replace)
    {
        if (replace && !MayBeReplaced(name)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        const std::size_t nameBytes = name.size() * sizeof(wchar_t);
        std::vector<std::byte> request(sizeof(FILE_RENAME_INFO) + nameBytes);
        FILE_RENAME_INFO header{};
        header.ReplaceIfExists = replace ? TRUE : FALSE;
        header.FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(request.data(), &header, sizeof(header));
        std::memcpy(&request[offsetof(FILE_RENAME_INFO, FileName)], name.c_str(),
                    nameBytes + sizeof(wchar_t));

        const auto rename = [&] {
            return SetFileInformationByHandle(m_file.Get(), FileRenameInfo, request.data(),
                                              static_cast<DWORD>(request.size())) != FALSE;
        };
        m_named = WithPatience(rename, [&] { return replace && !MayBeReplaced(name); });
        return m_named;
    }

private:
    UniqueHandle m_file;
    bool m_named = false;
};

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

// `name` with a dot and fresh digits before its extension, so that it keeps its kind.
std::wstring WithFreshDigits(const std::wstring& name)
{
    const std::size_t slash = name.find_last_of(L'\\');
    const std::size_t dot = name.find_last_of(L'.');
    const std::size_t at =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) ? dot : name.size();
    return name.substr(0, at) + L"." + FreshDigits() + name.substr(at);
}

} // namespace

void ReplaceConfigFile(const std::wstring& path, std::string_view text, FunctionRef<void()> checkFirst)
{
    const Original original = InspectOriginal(path);
    {
        SideFile side(original.path, original.looks);
        if (side) {
            CheckWrite(WriteAll(side.Get(), text) && Flush(side.Get()), path);
            checkFirst();
            if (side.TakeName(original.path, /*replace=*/true)) {
                return;
            }
        }
        // The folder takes no new file, or the name cannot be had.
        CheckWrite(!IsDiskFull(GetLastError()), path);
    }
    checkFirst();
    WriteInPlace(path, text);
}

std::wstring CopyConfigFile(const std::wstring& source, const std::wstring& copy)
{
    // As a load waits out a moment's hold on the file, so does the copy that a save makes of it.
    const UniqueHandle file = OpenToRead(source);
    ThrowUnless(static_cast<bool>(file), CP_E_OPEN, L"Could not read config file");
    Looks looks = LooksOf(file.Get());
    looks.attributes &= kKeptAttributes;

    SideFile side(copy, std::move(looks));
    if (!side) {
        CheckWrite(!IsDiskFull(GetLastError()), copy);
        ThrowCannotOpen(copy);
    }
    // Piece by piece, as a file kept for being too large to load may be of any size.
    for (std::string piece;;) {
        ThrowUnless(ReadUpTo(file.Get(), kCopyPieceBytes, &piece), CP_E_SHORT_READ,
                    L"Config file read failed");
        if (piece.empty()) {
            break;
        }
        CheckWrite(WriteAll(side.Get(), piece), copy);
    }
    CheckWrite(Flush(side.Get()), copy);

    if (side.TakeName(copy, /*replace=*/true)) {
        return copy;
    }
    for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
        if (std::wstring other = WithFreshDigits(copy); side.TakeName(other, /*replace=*/false)) {
            return other;
        }
        if (!IsNameTaken(GetLastError())) {
            break;
        }
    }
    CheckWrite(!IsDiskFull(GetLastError()), copy);
    ThrowCannotOpen(copy);
}
