#pragma once

#include "runtime/CritSec.h"
#include "runtime/Globals.h"
#include "runtime/Handles.h"

#include <windows.h>

#include <string>
#include <vector>

/// Makes the process's temporary folder on first demand and deletes it at clean-up. Two marker files in it
/// tell other programs whose it is and whether the owner still runs. Use it through the functions below.
class CTempFolderMgr {
public:
    CTempFolderMgr() = default;
    ~CTempFolderMgr() { CleanUp(); }

    HRESULT GetProcessFolder(std::wstring* out);
    HRESULT SetRootFolder(const std::wstring& root);
    void SetTrackingLogFolder(const std::wstring& folder);
    HRESULT CleanUp() noexcept;

private:
    HRESULT GetRootFolder(std::wstring* out);
    void ChooseProcessFolder();
    std::wstring CreateFolderUnder(const std::wstring& root);
    HRESULT TrackTempFolder(const std::wstring& folder);
    void CreateAliveFile(const std::wstring& folder);
    void CloseAliveFile();

    std::wstring m_root; // Empty for the system's temporary folder.
    std::wstring m_processFolder;
    std::wstring m_trackingLogFolder;
    UniqueHandle m_aliveFile;
    std::vector<std::wstring> m_createdFolders;
    CQXCritSec m_lock;
};

inline CTempFolderMgr g_TempFolderMgr;

/// Where no folder can be made, this is the root itself.
HRESULT GetProcessTempFolder(std::wstring* out);

/// The next request makes a new folder under this root; the old one stays until clean-up.
HRESULT SetTempFolderRoot(const std::wstring& root);

/// Where "TrackTempFolder.log" goes when the registry asks for it.
HRESULT SetTempFolderLogDir(const std::wstring& folder);

/// Deletes every folder that this process made. One that cannot be deleted is logged and is no failure.
HRESULT CleanUpProcessTempFolders();

/// A new name in the process's folder, and that folder ending in a backslash. Either output may be null.
HRESULT MakeTempFilePath(std::wstring* outPath, std::wstring* outFolder);
