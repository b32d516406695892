#pragma once

// The suite's data folders, as the master configuration names them. Any thread may call any operation.

#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>

namespace CONFIGLIB {

class IAppFolderMgr {
public:
    virtual ~IAppFolderMgr() = default;

    /// What $(ApplicationData) stands for: the edition's folder in the roaming profile, not yet created.
    virtual HRESULT GetApplicationDataFolder(std::wstring* out) = 0;
    /// What $(TempFolder) stands for, without a closing backslash; empty when there is none.
    virtual std::wstring GetTempFolder() = 0;
    /// What $(ThunderbirdProfiles) stands for: the profile folders joined with ";".
    virtual std::wstring GetThunderbirdProfiles() = 0;

    /// Replaces the first $(InstallFolder), $(ApplicationData) and $(TempFolder), in any case. Creates
    /// nothing.
    virtual std::wstring ExpandFolderMacros(const std::wstring& text) = 0;
    /// Replaces one kind of macro, in its exact case, and creates the folder unless it is the list of
    /// profiles. `out` is unchanged after a failure, here and below.
    virtual HRESULT ResolveFolderPath(const std::wstring& value, std::wstring* out) = 0;
    /// Resolves an item of the master configuration's section "FOLDERS".
    virtual HRESULT GetFolder(const std::wstring& item, std::wstring* out) = 0;

    virtual HRESULT GetConfigLocation(std::wstring* out) = 0;
    virtual HRESULT GetLogFileLocation(std::wstring* out) = 0;
    virtual HRESULT GetCacheFolder(std::wstring* out) = 0;
    virtual HRESULT GetFavouritesFolder(std::wstring* out) = 0;
    virtual HRESULT GetIndexFolder(std::wstring* out) = 0;
    virtual HRESULT GetCrashReportFolder(std::wstring* out) = 0;
    virtual HRESULT GetBaseTempFolder(std::wstring* out) = 0;
    virtual HRESULT GetIndexLogFolder(std::wstring* out) = 0;
};

FENNICK_API HRESULT CreateAppFolderMgr(std::shared_ptr<IAppFolderMgr>* out);

// Each gives its folder, created if need be, and leaves `out` unchanged after a failure.

FENNICK_API HRESULT GetConfigLocation(std::wstring* out);
FENNICK_API HRESULT GetLogFileLocation(std::wstring* out);
FENNICK_API HRESULT GetCacheFolder(std::wstring* out);
FENNICK_API HRESULT GetFavouritesFolder(std::wstring* out);
FENNICK_API HRESULT GetIndexFolder(std::wstring* out);
FENNICK_API HRESULT GetCrashReportFolder(std::wstring* out);
FENNICK_API HRESULT GetBaseTempFolder(std::wstring* out);
FENNICK_API HRESULT GetIndexLogFolder(std::wstring* out);

} // namespace CONFIGLIB
