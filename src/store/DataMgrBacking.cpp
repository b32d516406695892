// A configuration document's file or registry value.

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogMgr.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "store/DamagedCopies.h"
#include "store/DataMgr.h"
#include "store/FileReplacement.h"

#include <algorithm>
#include <ranges>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kMaxRegistryLength = 0x20000; // In characters, with the terminator.

struct FileContent {
    std::uint64_t size = 0;
    std::string text; // Empty when the file is too large.

    /// Whether the text is what the file holds, short of what follows a NUL.
    bool IsTakenIn() const { return size == 0 || !text.empty(); }
};

// `seen` is what was opened, as soon as it is.
FileContent ReadFileContent(const std::wstring& path, FileState* seen)
{
    FileContent content;
    // Saves here let the file be read throughout. A moment's hold by another program is waited out, as a save
    // waits it out: a file that could not be read is never saved over, and would cost the program its saves.
    const UniqueHandle file = OpenToRead(path);
    if (file) {
        *seen = FileStateOf(file.Get());
    }
    ThrowUnless(file && QueryFileSize(file.Get(), &content.size), CP_E_OPEN, L"Could not read config file");
    if (content.size <= kMaxConfigFileSize) {
        ThrowUnless(ReadUpTo(file.Get(), static_cast<DWORD>(content.size), &content.text) &&
                        content.text.size() == content.size,
                    CP_E_SHORT_READ, L"Config file read failed");
        CutAtNul(content.text);
    }
    return content;
}

// Empty when the value is missing. `seen` is what the value was.
std::wstring ReadRegistryText(HKEY key, const std::wstring& valueName, RegistryValueState* seen)
{
    RegistryValue value;
    const LSTATUS status =
        QueryRegistryValue(key, valueName.c_str(), kMaxRegistryLength * sizeof(wchar_t), &value);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    *seen = status == ERROR_SUCCESS ? StateOf(value)
                                    : QueryRegistryValueState(key, valueName.c_str(), kMaxKeptValueBytes);
    auto text = value.AsText();
    if (status != ERROR_SUCCESS || !text) {
        ThrowStepError(CP_E_MISSING, L"Reading value");
    }
    CutAtNul(*text);
    return *text;
}

RegistryValueState QueryValueState(const std::wstring& subKey, const std::wstring& valueName)
{
    UniqueKey key;
    const LSTATUS status = OpenRegistryKey(HKEY_CURRENT_USER, subKey, KEY_QUERY_VALUE, &key);
    return status == ERROR_SUCCESS ? QueryRegistryValueState(key.Get(), valueName.c_str(), kMaxKeptValueBytes)
                                   : RegistryValueState{.present = status != ERROR_FILE_NOT_FOUND};
}

// Whether two paths of keys under one root lead to one key, as the registry reads them: in any case, and
// with backslashes doubled or at either end.
bool IsSameKey(std::wstring_view one, std::wstring_view other)
{
    const auto parts = [](std::wstring_view path) {
        return path | std::views::split(L'\\') |
               std::views::filter([](const auto& part) { return !std::ranges::empty(part); });
    };
    auto theirs = parts(other);
    auto at = theirs.begin();
    for (const auto& part : parts(one)) {
        if (at == theirs.end() ||
            !EqualsNoCase(std::wstring(part.begin(), part.end()), std::wstring((*at).begin(), (*at).end()))) {
            return false;
        }
        ++at;
    }
    return at == theirs.end();
}

// The folder and the name of a file that a document is bound to.
void SplitBinding(const std::wstring& path, std::wstring* location, std::wstring* name)
{
    if (!SplitPath(path, location, name)) {
        location->clear();
        *name = path;
    }
}

[[noreturn]] void ThrowNotSaved(const std::wstring& why, const std::wstring& target)
{
    ThrowUserError(CP_E_SAVE, L"Config not saved, as the " + why + L": " + target);
}

void ThrowIfTooLarge(std::size_t size, std::size_t limit, const std::wstring& target)
{
    if (size > limit) {
        ThrowUserError(CP_E_SAVE, L"Config not saved, as it would be too large to load: " + target);
    }
}

} // namespace

std::wstring CDataMgr::GetPath()
{
    const CQXCritSecLock lock(&m_lock);
    return m_path;
}

void CDataMgr::SetPath(const std::wstring& path)
{
    const CQXCritSecLock lock(&m_lock);
    m_path = path;
}

HRESULT CDataMgr::LoadFile(const std::wstring& path)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        BindToFile(path);
        return LoadBoundFile(IfUnread::Clear);
    });
}

HRESULT CDataMgr::LoadFileFromFolder(const std::wstring& folder, const std::wstring& fileName)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        std::wstring location = folder;
        std::wstring name = fileName;
        // A doubled backslash stays: it is part of the mutex's name, which other programs form the same way.
        std::wstring path = folder + L"\\" + fileName;
        m_location = std::move(location);
        m_name = std::move(name);
        m_path = std::move(path);
        return LoadBoundFile(IfUnread::Clear);
    });
}

HRESULT CDataMgr::LoadFromRegistry(const std::wstring& subKey, const std::wstring& valueName)
{
    const CQXCritSecLock lock(&m_lock);
    RegistryValueState seen;
    bool isUnread = false;
    std::uint64_t timestamp = 0;
    const HRESULT hr = CatchAndReport([&] {
        BindToRegistry(subKey, valueName);

        // Taken first, so that a write between the two shows as a change instead of going unnoticed.
        timestamp = QueryTimestamp();
        UniqueKey key;
        if (const LSTATUS opened = OpenRegistryKey(HKEY_CURRENT_USER, subKey, KEY_READ, &key);
            opened == ERROR_SUCCESS) {
            ThrowIfFailed(LoadXmlW(ReadRegistryText(key.Get(), valueName, &seen)),
                          L"Loading xml from registry");
        } else {
            // A key that is there but may not be read may hold a good value.
            isUnread = opened != ERROR_FILE_NOT_FOUND;
            seen.present = isUnread;
            if (const auto log = GetCurrentLog()) {
                log->Log(L"Failed to open registry key: " + subKey);
            }
        }
        m_timestamp = timestamp;
        ClearModified();
    });

    // However the load ended, the document does not stay plainly bound to a value that it did not take in.
    const HRESULT settled = CatchAndReport([&] {
        Settle([&] {
            if (SUCCEEDED(hr) && !isUnread) {
                m_seen.value = seen;
                DropStandIn(
                    FindValueStandIn(subKey, valueName)); // What the value holds is in the document now.
                return;
            }
            if (FAILED(hr) && !seen.present) {
                seen = QueryValueState(subKey, valueName);
            }
            if (seen.present) {
                // Until the value changes, there is nothing new in it to reload.
                m_timestamp = timestamp;
                StandInForBound(isUnread || !IsBadContent(hr) ? Unloaded::Unread : Unloaded::Damaged,
                                {.file = {}, .value = seen});
            }
        });
    });
    return FAILED(hr) ? hr : settled;
}

HRESULT CDataMgr::Reload()
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        if (m_registryMode) {
            ThrowUnless(!m_name.empty(), CP_E_INVALID_DATA, L"Looking for previous configuration regkey");
            ThrowIfFailed(LoadFromRegistry(m_location, m_name), L"Reloading configuration from reg");
        } else {
            ThrowUnless(!m_path.empty(), CP_E_INVALID_DATA, L"Looking for previous configuration path");
            BindToFile(m_path);
            // An emptied document would wipe a good file at the next save.
            ThrowIfFailed(LoadBoundFile(IfUnread::KeepContent), L"Reloading configuration");
        }
    });
}

HRESULT CDataMgr::SaveToFile(const std::wstring& path)
{
    return CatchAndReport([&] {
        if (path.empty() && !IsUnsettled()) {
            LogUserError(CP_E_BAD_ARGUMENT, L"Config file path not set prior to save");
            return;
        }

        const CQXCritSecLock lock(&m_lock);
        ThrowIfUnsettled();
        ThrowIfNamesCannotBeRead();
        const std::string text = GetXml();
        ThrowIfTooLarge(text.size(), kMaxConfigFileSize, path);

        const auto fileLock = LockFileMutex(path);
        const StandIn* standIn = KeepWhatIsStoodInFor(path);
        ReplaceConfigFile(path, text, [&] {
            if (standIn) {
                IsFileStillAsFound(*standIn, path);
            }
        });
        DropStandIn(standIn); // What it stood in for is kept.
        if (m_registryMode) {
            m_path = path; // The next Save still needs the key and the value's name.
        } else {
            BindToFile(path);
        }
        m_timestamp = QueryTimestamp();
        m_seen.file = QuickFileState(path);
        ClearModified();
    });
}

HRESULT CDataMgr::SaveToFileUnlessChanged(const std::wstring& path, const FileState& seen)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        const auto fileLock = LockFileMutex(path);
        return QueryFileState(path) == seen ? SaveToFile(path) : S_FALSE;
    });
}

HRESULT CDataMgr::Save()
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        if (m_registryMode) {
            WriteRegistryValue();
        } else {
            ThrowIfFailed(SaveToFile(m_path), L"Saving to file");
        }
    });
}

HRESULT CDataMgr::SaveToFolder(const std::wstring& folder)
{
    const CQXCritSecLock lock(&m_lock);
    m_location = folder;
    m_path = CombinePath(folder, m_name);
    return Save();
}

HRESULT CDataMgr::SaveToRegistry(const std::wstring& subKey, const std::wstring& valueName)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        BindToRegistry(subKey, valueName);
        ThrowIfFailed(Save(), L"Saving to registry");
    });
}

bool CDataMgr::HasChangedOnDisk()
{
    const CQXCritSecLock lock(&m_lock);
    return QueryTimestamp() != m_timestamp;
}

FILETIME CDataMgr::GetTimestamp()
{
    const CQXCritSecLock lock(&m_lock);
    return UInt64ToFileTime(m_timestamp);
}

HRESULT CDataMgr::LoadBoundFile(IfUnread ifUnread)
{
    return CatchAndReport([&] { ThrowIfFailed(ReadConfigFile(ifUnread), L"Loading configuration"); });
}

HRESULT CDataMgr::ReadConfigFile(IfUnread ifUnread)
{
    FileState seen;
    bool isTakenIn = false;
    HRESULT hr = E_UNEXPECTED;
    // However the load ended, the document does not stay plainly bound to a file that it did not take in.
    const auto settle = [&] {
        const bool isBad = IsBadContent(hr);
        if (isBad || (FAILED(hr) && ifUnread == IfUnread::Clear)) {
            Clear();
        }
        Settle([&] {
            if (FAILED(hr) && !seen.present) {
                seen = QueryFileState(m_path); // It did not open.
            }
            m_seen.file = seen;
            if (SUCCEEDED(hr) && isTakenIn) {
                EndStandInFor(m_path);
            } else if (seen.present && (SUCCEEDED(hr) || isBad || ifUnread == IfUnread::Clear)) {
                seen = WithIdentity(m_path, seen);
                m_seen.file = seen;
                // A reload that cannot read the file just now leaves the document with what it read before,
                // which a save may write as any other.
                StandInForBound(FAILED(hr) && !isBad ? Unloaded::Unread : Unloaded::Damaged,
                                {.file = seen, .value = {}});
            }
        });
    };
    hr = CatchAndReport([&] {
        m_registryMode = false;
        if (IsFileMissing()) {
            return;
        }

        auto fileLock = LockFileMutex(m_path);
        const std::uint64_t timestamp = QueryTimestamp();
        const FileContent content = ReadFileContent(m_path, &seen);
        fileLock.reset();

        if (content.size > kMaxConfigFileSize) {
            LogUserError(CP_E_INVALID_DATA, L"Invalid config file size - load aborted. File:" + m_path +
                                                L" Size:" + std::to_wstring(content.size));
        }
        ThrowIfFailed(LoadXml(content.text), L"Loading config xml");
        m_timestamp = timestamp;
        ClearModified();
        isTakenIn = content.IsTakenIn();
    });
    settle();
    return hr;
}

// A file taken for missing is later saved over. So one that cannot be looked at does not count, and nor does
// one that another process is just replacing, on a file system where that takes a moment.
bool CDataMgr::IsFileMissing()
{
    if (!PathIsMissing(m_path)) {
        return false;
    }
    CNamedMutexLock fileLock;
    fileLock.Lock(GetFileMutex(m_path));
    return PathIsMissing(m_path);
}

void CDataMgr::BindToFile(const std::wstring& path)
{
    std::wstring filePath = path;
    std::wstring location;
    std::wstring name;
    SplitBinding(filePath, &location, &name);
    m_path = std::move(filePath);
    m_location = std::move(location);
    m_name = std::move(name);
}

FileState CDataMgr::FileSeen()
{
    const CQXCritSecLock lock(&m_lock);
    return m_seen.file;
}

bool CDataMgr::IsStandIn()
{
    const CQXCritSecLock lock(&m_lock);
    return !m_registryMode && FindFileStandIn(m_path) != nullptr;
}

void CDataMgr::TakePlaceOf(CDataMgr& other, Unloaded why, const std::wstring& path)
{
    Binding binding;
    {
        // One lock at a time, as the two may be taken in either order elsewhere.
        const CQXCritSecLock lock(&other.m_lock);
        binding = {other.m_registryMode, other.m_location, other.m_name,     other.m_path,
                   other.m_timestamp,    other.m_seen,     other.m_standIns, other.m_isUnsettled};
    }
    const CQXCritSecLock lock(&m_lock);
    Adopt(std::move(binding));
    Settle([&] {
        const bool isValue = m_registryMode;
        StandIn* standIn = isValue ? FindValueStandIn(m_location, m_name) : FindFileStandIn(m_path);
        if (!standIn && (isValue ? m_seen.value.present : m_seen.file.present)) {
            if (!isValue) {
                m_seen.file = WithIdentity(m_path, m_seen.file);
            }
            standIn = &StandInForBound(why, m_seen);
        }
        if (!path.empty() && path != m_path && standIn && !isValue) {
            // Saves go to the current name, in place of the older file.
            if (standIn->source.empty()) {
                standIn->source = standIn->target;
            }
            standIn->target = path;
            BindToFile(path);
            m_timestamp = QueryLastWriteTime(path);
            m_seen.file = {};
        }
    });
}

void CDataMgr::BindInPlaceOf(const std::wstring& path, Unloaded why, const FileState& seen)
{
    const CQXCritSecLock lock(&m_lock);
    Settle([&] {
        m_registryMode = false;
        BindToFile(path);
        m_seen = {.file = seen, .value = {}};
        m_timestamp = seen.writeTime;
        DropStandIn(FindFileStandIn(path));
        if (seen.present) {
            StandInForBound(why, m_seen);
        }
    });
}

void CDataMgr::Adopt(Binding&& binding) noexcept
{
    m_registryMode = binding.registryMode;
    m_location = std::move(binding.location);
    m_name = std::move(binding.name);
    m_path = std::move(binding.path);
    m_timestamp = binding.timestamp;
    m_seen = binding.seen;
    m_standIns = std::move(binding.standIns);
    m_isUnsettled = binding.isUnsettled;
}

CDataMgr::StandIn& CDataMgr::StandInForBound(Unloaded why, const Seen& seen)
{
    StandIn standIn =
        m_registryMode ? StandIn{why, true, m_location, m_name, seen} : StandIn{why, false, m_path, {}, seen};
    if (!m_registryMode) {
        // Until the file changes, there is nothing new in it to reload.
        m_timestamp = seen.file.writeTime;
    }
    if (StandIn* same = m_registryMode ? FindValueStandIn(m_location, m_name) : FindFileStandIn(m_path)) {
        *same = std::move(standIn);
        return *same;
    }
    return m_standIns.emplace_back(std::move(standIn));
}

// Until the step is done, every save fails: a document that could not finish it may no longer tell what it
// stands in for, nor that it stands in for anything.
template <typename Step>
void CDataMgr::Settle(const Step& step)
{
    m_isUnsettled = true;
    step();
    m_isUnsettled = false;
}

bool CDataMgr::IsUnsettled()
{
    const CQXCritSecLock lock(&m_lock);
    return m_isUnsettled;
}

void CDataMgr::ThrowIfUnsettled() const
{
    if (m_isUnsettled) {
        ThrowNotSaved(L"last load could not tell what it would replace",
                      m_registryMode ? CombinePath(m_location, m_name) : m_path);
    }
}

CDataMgr::StandIn* CDataMgr::FindFileStandIn(const std::wstring& path)
{
    const auto found = std::ranges::find_if(m_standIns, [&](const StandIn& standIn) {
        return !standIn.isValue && IsSameFile(standIn.target, path);
    });
    return found != m_standIns.end() ? &*found : nullptr;
}

CDataMgr::StandIn* CDataMgr::FindValueStandIn(const std::wstring& subKey, const std::wstring& valueName)
{
    const auto found = std::ranges::find_if(m_standIns, [&](const StandIn& standIn) {
        return standIn.isValue && IsSameKey(standIn.target, subKey) &&
               EqualsNoCase(standIn.source, valueName);
    });
    return found != m_standIns.end() ? &*found : nullptr;
}

void CDataMgr::DropStandIn(const StandIn* standIn) noexcept
{
    if (standIn) {
        m_standIns.erase(m_standIns.begin() + (standIn - m_standIns.data()));
    }
}

void CDataMgr::EndStandInFor(const std::wstring& path)
{
    std::erase_if(m_standIns, [&](const StandIn& standIn) {
        return !standIn.isValue && (IsSameFile(standIn.target, path) ||
                                    (!standIn.source.empty() && IsSameFile(standIn.source, path)));
    });
}

const CDataMgr::StandIn* CDataMgr::KeepWhatIsStoodInFor(const std::wstring& path)
{
    const StandIn* standIn = FindFileStandIn(path);
    if (!standIn) {
        return nullptr;
    }
    if (!IsFileStillAsFound(*standIn, path)) {
        DropStandIn(standIn); // Nothing is left to lose.
        return nullptr;
    }
    // An older file stays where it is, and so keeps its bytes itself.
    const bool isOlderFile = !standIn->source.empty();
    RefuseIfUnread(*standIn, L"file", isOlderFile ? standIn->source : path);
    if (!isOlderFile && !KeepDamagedFile(path, standIn->seen.file)) {
        IsFileStillAsFound(*standIn, path);
        ThrowNotSaved(L"damaged file that it would replace could not be kept", path);
    }
    return standIn;
}

bool CDataMgr::IsFileStillAsFound(const StandIn& standIn, const std::wstring& path)
{
    // An older file's settings move to the current name only where no file has it that was never read.
    const bool isOlderFile = !standIn.source.empty();
    if (isOlderFile && QueryFileState(path).present) {
        ThrowNotSaved(L"file that it would replace was never read", path);
    }
    const std::wstring& source = isOlderFile ? standIn.source : path;
    const FileState now = QueryFileState(source);
    if (now.present && now != standIn.seen.file) {
        RefuseIfUnread(standIn, L"file", source);
        ThrowNotSaved(L"file that it would replace was written after it was found damaged", source);
    }
    return now.present;
}

const CDataMgr::StandIn* CDataMgr::KeepValueStoodInFor()
{
    const StandIn* standIn = FindValueStandIn(m_location, m_name);
    if (!standIn) {
        return nullptr;
    }
    if (!IsValueStillAsFound(*standIn)) {
        DropStandIn(standIn); // Nothing is left to lose.
        return nullptr;
    }
    RefuseIfUnread(*standIn, L"value", CombinePath(m_location, m_name));
    if (!KeepDamagedRegistryValue(m_location, m_name, standIn->seen.value)) {
        IsValueStillAsFound(*standIn);
        ThrowNotSaved(L"damaged value that it would replace could not be kept",
                      CombinePath(m_location, m_name));
    }
    return standIn;
}

bool CDataMgr::IsValueStillAsFound(const StandIn& standIn)
{
    const RegistryValueState now = QueryValueState(standIn.target, standIn.source);
    if (now.present && now != standIn.seen.value) {
        RefuseIfUnread(standIn, L"value", CombinePath(standIn.target, standIn.source));
        ThrowNotSaved(L"value that it would replace was written after it was found damaged",
                      CombinePath(standIn.target, standIn.source));
    }
    return now.present;
}

void CDataMgr::RefuseIfUnread(const StandIn& standIn, const wchar_t* kind, const std::wstring& target)
{
    if (standIn.why == Unloaded::Unread) {
        ThrowNotSaved(kind + std::wstring(L" that it would replace could not be read"), target);
    }
}

void CDataMgr::BindToRegistry(const std::wstring& subKey, const std::wstring& valueName)
{
    std::wstring location = subKey;
    std::wstring name = valueName;
    m_registryMode = true;
    m_location = std::move(location);
    m_name = std::move(name);
    m_path.clear();
}

// The flags and the timestamp stay as they are, so the document looks changed until its next load.
void CDataMgr::WriteRegistryValue()
{
    ThrowIfUnsettled();
    ThrowIfNamesCannotBeRead();
    std::wstring text;
    AppendWide(text, GetXml());
    ThrowIfTooLarge(text.size() + 1, kMaxRegistryLength, CombinePath(m_location, m_name));

    const StandIn* standIn = KeepValueStoodInFor();
    UniqueKey key;
    ThrowUnless(CreateRegistryKey(HKEY_CURRENT_USER, m_location, KEY_WRITE, &key) == ERROR_SUCCESS, CP_E_SAVE,
                L"Opening registry key for writing");
    if (standIn) {
        IsValueStillAsFound(*standIn);
    }
    ThrowUnless(WriteRegistryString(key.Get(), m_name.c_str(), text) == ERROR_SUCCESS, CP_E_MISSING,
                L"Writing value to registry");
    DropStandIn(standIn); // What it stood in for is kept.
}

std::uint64_t CDataMgr::QueryTimestamp() const
{
    if (!m_registryMode) {
        return QueryLastWriteTime(m_path);
    }
    FILETIME written{};
    if (UniqueKey key;
        OpenRegistryKey(HKEY_CURRENT_USER, m_location, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &written);
    }
    return FileTimeToUInt64(written);
}

std::shared_ptr<CNamedMutex> CDataMgr::GetFileMutex(const std::wstring& path)
{
    if (!m_fileMutex || m_fileMutex->GetName() != CNamedMutex::MakeName(path)) {
        m_fileMutex.reset();
        CreateNamedMutex(path.c_str(), &m_fileMutex);
    }
    return m_fileMutex;
}

std::unique_ptr<CNamedMutexLock> CDataMgr::LockFileMutex(const std::wstring& path)
{
    auto fileLock = std::make_unique<CNamedMutexLock>();
    ThrowUnless(fileLock->Lock(GetFileMutex(path)), E_FAIL, L"Locking file mutex");
    return fileLock;
}
