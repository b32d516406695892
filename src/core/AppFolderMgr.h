#pragma once

#include "core/FolderNames.h"
#include "runtime/CritSec.h"

#include <fennick/Folders.h>

#include <string>

class CAppFolderMgr final : public CONFIGLIB::IAppFolderMgr {
public:
    HRESULT GetApplicationDataFolder(std::wstring* out) override;
    std::wstring GetTempFolder() override;
    std::wstring GetThunderbirdProfiles() override;
    std::wstring ExpandFolderMacros(const std::wstring& text) override;
    HRESULT ResolveFolderPath(const std::wstring& value, std::wstring* out) override;
    HRESULT GetFolder(const std::wstring& item, std::wstring* out) override;

    HRESULT GetConfigLocation(std::wstring* out) override { return GetFolder(kConfigFolderItem, out); }
    HRESULT GetLogFileLocation(std::wstring* out) override { return GetFolder(kLogFolderItem, out); }
    HRESULT GetCacheFolder(std::wstring* out) override { return GetFolder(kCacheFolderItem, out); }
    HRESULT GetFavouritesFolder(std::wstring* out) override { return GetFolder(kFavouritesFolderItem, out); }
    HRESULT GetIndexFolder(std::wstring* out) override { return GetFolder(kIndexFolderItem, out); }
    HRESULT GetCrashReportFolder(std::wstring* out) override
    {
        return GetFolder(kCrashReportFolderItem, out);
    }
    HRESULT GetBaseTempFolder(std::wstring* out) override { return GetFolder(kTempFolderItem, out); }
    HRESULT GetIndexLogFolder(std::wstring* out) override { return GetFolder(kIndexLogFolderItem, out); }

private:
    /// Empty when the shell gives none.
    std::wstring GetApplicationData();

    CQXCritSec m_lock;
    std::wstring m_applicationData;
};

inline CAppFolderMgr g_AppFolderMgr;
