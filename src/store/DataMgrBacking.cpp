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

namespace {

constexpr std::size_t kMaxRegistryLength = 0x20000; // In characters, with the terminator.

struct FileContent {
    std::uint64_t size = 0;
    std::string text; // Empty when the file is too large.
};

FileContent ReadFileContent(const std::wstring& path)
{
    FileContent content;
    const UniqueHandle file = OpenFileHandle(path, GENERIC_READ, kShareReadWrite, OPEN_EXISTING);
    ThrowUnless(file && QueryFileSize(file.Get(), &content.size), CP_E_OPEN, L"Could not read config file");
    if (content.size <= kMaxConfigFileSize) {
        ThrowUnless(ReadUpTo(file.Get(), static_cast<DWORD>(content.size), &content.text) &&
                        content.text.size() == content.size,
                    CP_E_SHORT_READ, L"Config file read failed");
        CutAtNul(content.text);
    }
    return content;
}

// Empty when the value is missing.
std::wstring ReadRegistryText(HKEY key, const std::wstring& valueName)
{
    RegistryValue value;
    const LSTATUS status =
        QueryRegistryValue(key, valueName.c_str(), kMaxRegistryLength * sizeof(wchar_t), &value);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    auto text = value.AsText();
    if (!text) {
        ThrowStepError(CP_E_MISSING, L"Reading value");
    }
    CutAtNul(*text);
    return *text;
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
        m_location = folder;
        m_name = fileName;
        // A doubled backslash stays: it is part of the mutex's name, which other programs form the same way.
        m_path = folder + L"\\" + fileName;
        return LoadBoundFile(IfUnread::Clear);
    });
}

HRESULT CDataMgr::LoadFromRegistry(const std::wstring& subKey, const std::wstring& valueName)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        BindToRegistry(subKey, valueName);

        // Taken first, so that a write between the two shows as a change instead of going unnoticed.
        const std::uint64_t timestamp = QueryTimestamp();
        if (UniqueKey key; OpenRegistryKey(HKEY_CURRENT_USER, subKey, KEY_READ, &key) == ERROR_SUCCESS) {
            ThrowIfFailed(LoadXmlW(ReadRegistryText(key.Get(), valueName)), L"Loading xml from registry");
        } else if (const auto log = GetCurrentLog()) {
            log->Log(L"Failed to open registry key: " + subKey);
        }
        m_timestamp = timestamp;
        ClearModified();
    });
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
        if (path.empty()) {
            LogUserError(CP_E_BAD_ARGUMENT, L"Config file path not set prior to save");
            return;
        }

        const CQXCritSecLock lock(&m_lock);
        ThrowIfNamesCannotBeRead();
        const std::string text = GetXml();
        ThrowIfTooLarge(text.size(), kMaxConfigFileSize, path);

        const auto fileLock = LockFileMutex(path);
        KeepWhatIsStoodInFor(path);
        ReplaceConfigFile(path, text);
        if (m_registryMode) {
            m_path = path; // The next Save still needs the key and the value's name.
        } else {
            BindToFile(path);
        }
        m_timestamp = QueryTimestamp();
        ClearModified();
    });
}

HRESULT CDataMgr::SaveToFileUnlessChanged(const std::wstring& path, std::uint64_t writeTimeSeen)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        const auto fileLock = LockFileMutex(path);
        return QueryLastWriteTime(path) == writeTimeSeen ? SaveToFile(path) : S_FALSE;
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
    const HRESULT hr = CatchAndReport([&] {
        m_registryMode = false;
        if (IsFileMissing()) {
            return;
        }

        auto fileLock = LockFileMutex(m_path);
        const std::uint64_t timestamp = QueryTimestamp();
        const FileContent content = ReadFileContent(m_path);
        fileLock.reset();

        if (content.size > kMaxConfigFileSize) {
            LogUserError(CP_E_INVALID_DATA, L"Invalid config file size - load aborted. File:" + m_path +
                                                L" Size:" + std::to_wstring(content.size));
        }
        ThrowIfFailed(LoadXml(content.text), L"Loading config xml");
        m_timestamp = timestamp;
        ClearModified();
        if (m_standIn && content.size <= kMaxConfigFileSize && IsSameFile(m_standIn->path, m_path)) {
            m_standIn.reset(); // What the file holds is in the document now.
        }
    });
    if (IsBadContent(hr) || (FAILED(hr) && ifUnread == IfUnread::Clear)) {
        Clear();
    }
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
    m_path = path;
    if (!SplitPath(path, &m_location, &m_name)) {
        m_location.clear();
        m_name = path;
    }
}

void CDataMgr::BindAsStandIn(const std::wstring& path, Unloaded why, std::uint64_t writeTimeSeen,
                             const std::wstring& source)
{
    const CQXCritSecLock lock(&m_lock);
    if (m_registryMode || m_path != path) {
        BindToFile(path);
    }
    m_registryMode = false;
    // Until the file changes, there is nothing new in it to reload.
    m_timestamp = writeTimeSeen;
    m_standIn = StandIn{path, source.empty() ? path : source, why, writeTimeSeen};
}

void CDataMgr::KeepWhatIsStoodInFor(const std::wstring& path)
{
    if (!m_standIn || !IsSameFile(m_standIn->path, path)) {
        return;
    }
    const std::wstring& source = m_standIn->source;
    const std::uint64_t written = QueryLastWriteTime(source);
    if (written == 0 && PathIsMissing(source)) {
        m_standIn.reset(); // Nothing is left to lose.
        return;
    }
    if (m_standIn->why == Unloaded::Unread) {
        ThrowUserError(CP_E_SAVE,
                       L"Config not saved, as the file that it would replace could not be read: " + source);
    }
    // What another program wrote there since, its settings above all, was never read.
    if (written != m_standIn->writeTimeSeen) {
        ThrowUserError(CP_E_SAVE, L"Config not saved, as the file that it would replace was written after it "
                                  L"was found damaged: " +
                                      path);
    }
    if (!KeepDamagedFile(path, m_standIn->writeTimeSeen)) {
        ThrowUserError(CP_E_SAVE,
                       L"Config not saved, as the damaged file that it would replace could not be kept: " +
                           path);
    }
    m_standIn.reset();
}

void CDataMgr::BindToRegistry(const std::wstring& subKey, const std::wstring& valueName)
{
    m_registryMode = true;
    m_location = subKey;
    m_name = valueName;
    m_path.clear();
}

// The flags and the timestamp stay as they are, so the document looks changed until its next load.
void CDataMgr::WriteRegistryValue()
{
    ThrowIfNamesCannotBeRead();
    std::wstring text;
    AppendWide(text, GetXml());
    ThrowIfTooLarge(text.size() + 1, kMaxRegistryLength, CombinePath(m_location, m_name));

    UniqueKey key;
    ThrowUnless(CreateRegistryKey(HKEY_CURRENT_USER, m_location, KEY_WRITE, &key) == ERROR_SUCCESS, CP_E_SAVE,
                L"Opening registry key for writing");
    ThrowUnless(WriteRegistryString(key.Get(), m_name.c_str(), text) == ERROR_SUCCESS, CP_E_MISSING,
                L"Writing value to registry");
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
