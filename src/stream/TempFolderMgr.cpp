#include "stream/TempFolderMgr.h"

#include "runtime/AppIdentity.h"
#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogFile.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "stream/FolderDeletion.h"

#include <utility>

namespace {

// Names its owner, and outlives it.
constexpr wchar_t kIdFile[] = L"{FC2D503D-DC27-4593-8A87-A41629E8034C}_id";
// Exists only while its owner uses the folder: the system deletes it however the owner ends.
constexpr wchar_t kAliveFile[] = L"{FC2D503D-DC27-4593-8A87-A41629E8034C}_alive";

constexpr DWORD kMaxIdFileSize = 10240;
constexpr int kMaxFolderDepth = 10;
constexpr unsigned kDeleteTimeoutMs = 10000;

UniqueHandle CreateMarkerFile(const std::wstring& folder, const wchar_t* name, DWORD flags)
{
    return OpenFileHandle(CombinePath(folder, name), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | flags);
}

void WriteIdFileContent(const std::wstring& folder, const std::string& bytes)
{
    if (const UniqueHandle file = CreateMarkerFile(folder, kIdFile, 0)) {
        WriteAll(file.Get(), bytes);
    }
}

void WriteIdFile(const std::wstring& folder)
{
    WriteIdFileContent(folder, std::to_string(GetCurrentProcessId()) + ": " + GetCommandLineA());
}

HRESULT DeleteTempFolder(const std::wstring& folder)
{
    std::string id;
    if (const auto file =
            OpenFileHandle(CombinePath(folder, kIdFile), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) {
        ReadUpTo(file.Get(), kMaxIdFileSize, &id);
    }
    const HRESULT hr = DeleteFolderTree(folder, 1, kMaxFolderDepth);
    if (FAILED(hr)) {
        WriteIdFileContent(folder, id);
    }
    return hr;
}

} // namespace

HRESULT CTempFolderMgr::GetProcessFolder(std::wstring* out)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        if (m_processFolder.empty()) {
            ChooseProcessFolder();
            WriteIdFile(m_processFolder);
            CreateAliveFile(m_processFolder);
        }
        *out = m_processFolder;
    });
}

HRESULT CTempFolderMgr::SetRootFolder(const std::wstring& root)
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        if (root != m_root) {
            m_root = root;
            CloseAliveFile();
            m_processFolder.clear();
        }
    });
}

void CTempFolderMgr::SetTrackingLogFolder(const std::wstring& folder)
{
    const CQXCritSecLock lock(&m_lock);
    m_trackingLogFolder = folder;
}

HRESULT CTempFolderMgr::CleanUp() noexcept
{
    try {
        CQXCritSecLock lock(&m_lock);
        const std::vector<std::wstring> folders = std::exchange(m_createdFolders, {});
        m_processFolder.clear();
        CloseAliveFile();
        lock.Unlock();

        for (const std::wstring& folder : folders) {
            DeleteTempFolder(folder);
        }
        return S_OK;
    } catch (...) {
        return CP_E_MISSING;
    }
}

HRESULT CTempFolderMgr::GetRootFolder(std::wstring* out)
{
    return CatchAndReport([&] {
        *out = m_root.empty() ? GetSystemTempPath() : m_root;
        ThrowUnless(!out->empty(), E_FAIL, L"Getting temp path");
    });
}

void CTempFolderMgr::ChooseProcessFolder()
{
    std::wstring root;
    ThrowIfFailed(GetRootFolder(&root), L"Getting root temp folder");
    m_processFolder = CreateFolderUnder(root);
    if (!m_processFolder.empty()) {
        return;
    }

    if (!m_root.empty() && !PathExists(m_root)) {
        LogUserError(CP_E_MISSING, L"Unable to create temp folder at: " + m_root);
        m_root.clear();
        ChooseProcessFolder();
    } else {
        m_processFolder = root; // Not ours, so never deleted.
    }
}

std::wstring CTempFolderMgr::CreateFolderUnder(const std::wstring& root)
{
    // This creates an empty file, which reserves the name until the folder stands.
    std::wstring name(kLongestPath, L'\0');
    if (!GetTempFileNameW(root.c_str(), L"Qxf", 0, name.data())) {
        return {};
    }
    CutAtNul(name);

    // The name is free only as a file. A folder that bears it is another process's, and must be neither
    // shared nor deleted; while the file stands, a second try gets another name.
    std::wstring folder = name + L".dir";
    if (PathExists(folder)) {
        folder = CreateFolderUnder(root);
    } else if (SUCCEEDED(CreateFolderPath(folder))) {
        m_createdFolders.push_back(folder);
        TrackTempFolder(folder);
    } else {
        folder.clear();
    }
    DeleteFileWithRetry(name, kDeleteTimeoutMs);
    return folder;
}

HRESULT CTempFolderMgr::TrackTempFolder(const std::wstring& folder)
{
    if (m_trackingLogFolder.empty()) {
        return E_FAIL;
    }
    if (ReadRegistryDword(HKEY_CURRENT_USER, kMakerRegistryRoot, L"TrackTempFolder").value_or(0) == 0) {
        return S_FALSE;
    }
    CLogFile log(m_trackingLogFolder, L"TrackTempFolder.log");
    return log.LogNarrow(ToUtf8(folder + L": " + GetCommandLineW()));
}

void CTempFolderMgr::CreateAliveFile(const std::wstring& folder)
{
    m_aliveFile = CreateMarkerFile(folder, kAliveFile, FILE_FLAG_DELETE_ON_CLOSE);
}

void CTempFolderMgr::CloseAliveFile()
{
    m_aliveFile.Reset();
}

HRESULT GetProcessTempFolder(std::wstring* out)
{
    return g_TempFolderMgr.GetProcessFolder(out);
}

HRESULT SetTempFolderRoot(const std::wstring& root)
{
    return g_TempFolderMgr.SetRootFolder(root);
}

HRESULT SetTempFolderLogDir(const std::wstring& folder)
{
    g_TempFolderMgr.SetTrackingLogFolder(folder);
    return S_OK;
}

HRESULT CleanUpProcessTempFolders()
{
    return g_TempFolderMgr.CleanUp();
}

HRESULT MakeTempFilePath(std::wstring* outPath, std::wstring* outFolder)
{
    return CatchAndReport([&] {
        std::wstring folder;
        ThrowIfFailed(GetProcessTempFolder(&folder), L"Getting temp path");
        ThrowUnless(!folder.empty(), E_FAIL, L"Checking for valid temp path");
        folder = WithTrailingBackslash(std::move(folder));

        if (outPath) {
            GUID guid{};
            ThrowIfFailed(CoCreateGuid(&guid), L"Creating GUID for temp name");
            *outPath = folder + L"Qxt_" +
                       BytesToHexW(reinterpret_cast<const unsigned char*>(&guid), sizeof(guid)) + L".tmp";
        }
        if (outFolder) {
            *outFolder = folder;
        }
    });
}
