#include "core/AppFolderMgr.h"

#include "runtime/Errors.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"

#include <fennick/Configuration.h>
#include <fennick/Identity.h>

#include <shlobj.h>

#include <boost/algorithm/string/replace.hpp>

#include <array>

namespace {

constexpr int kMaxThunderbirdProfiles = 1000;

// With a closing backslash; empty when the shell gives none.
std::wstring GetRoamingFolder()
{
    std::array<wchar_t, MAX_PATH + 1> path{};
    const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                        SHGFP_TYPE_CURRENT, path.data());
    return hr == S_OK ? WithTrailingBackslash(path.data()) : L"";
}

std::wstring GetInstallFolder()
{
    std::wstring folder;
    CONFIGLIB::GetAppPath(&folder);
    return folder;
}

} // namespace

HRESULT CAppFolderMgr::GetApplicationDataFolder(std::wstring* out)
{
    *out = GetApplicationData();
    return out->empty() ? E_FAIL : S_OK;
}

std::wstring CAppFolderMgr::GetApplicationData()
{
    return Cached(m_lock, m_applicationData, [] {
        const std::wstring roaming = GetRoamingFolder();
        std::wstring edition;
        CONFIGLIB::GetAppInternalName(&edition);
        return roaming.empty() ? L"" : roaming + L"Veltrane\\" + edition;
    });
}

std::wstring CAppFolderMgr::GetTempFolder()
{
    std::wstring folder = GetSystemTempPath();
    if (folder.ends_with(L'\\')) {
        folder.pop_back();
    }
    return folder;
}

std::wstring CAppFolderMgr::GetThunderbirdProfiles()
{
    const std::wstring roaming = GetRoamingFolder();
    if (roaming.empty()) {
        return {};
    }
    const std::wstring folder = roaming + L"Thunderbird\\";
    const std::wstring list = folder + L"profiles.ini";

    std::vector<std::wstring> profiles;
    for (int i = 0; i < kMaxThunderbirdProfiles; ++i) {
        const std::wstring section = L"Profile" + std::to_wstring(i);
        std::wstring path(kLongestPath, L'\0');
        path.resize(
            GetPrivateProfileStringW(section.c_str(), L"Path", L"", path.data(), kLongestPath, list.c_str()));
        if (path.empty()) {
            break;
        }
        const bool isRelative = GetPrivateProfileIntW(section.c_str(), L"IsRelative", 0, list.c_str()) == 1;
        profiles.push_back(GetAbsolutePath(isRelative ? folder + path : path));
    }
    return JoinStrings(profiles.begin(), profiles.end(), L";", false);
}

std::wstring CAppFolderMgr::ExpandFolderMacros(const std::wstring& text)
{
    std::wstring expanded = text;
    const auto expand = [&](std::wstring_view macro, const std::wstring& folder) {
        if (!folder.empty()) {
            boost::algorithm::ireplace_first(expanded, macro, folder);
        }
    };
    expand(kInstallFolderMacro, GetInstallFolder());
    expand(kApplicationDataMacro, GetApplicationData());
    expand(kTempFolderMacro, GetTempFolder());
    return expanded;
}

HRESULT CAppFolderMgr::ResolveFolderPath(const std::wstring& value, std::wstring* out)
{
    return CatchAndReport([&] {
        constexpr const wchar_t* kCreating = L"Creating core folder";

        std::wstring path = value;
        const auto holds = [&](std::wstring_view macro) { return value.find(macro) != std::wstring::npos; };
        const auto expand = [&](std::wstring_view macro, const std::wstring& folder) {
            // Going on could make a folder that bears the macro's name.
            ThrowUnless(!folder.empty(), E_FAIL, kCreating);
            boost::algorithm::replace_first(path, macro, folder);
        };

        if (holds(kProductFolderMacro) || holds(kInstallFolderMacro)) {
            expand(kProductFolderMacro, GetInstallFolder());
            expand(kInstallFolderMacro, GetInstallFolder());
        } else if (holds(kApplicationDataMacro)) {
            expand(kApplicationDataMacro, GetApplicationData());
        } else if (holds(kTempFolderMacro)) {
            expand(kTempFolderMacro, GetTempFolder());
        } else if (holds(kThunderbirdProfilesMacro)) {
            if (const std::wstring profiles = GetThunderbirdProfiles(); !profiles.empty()) {
                expand(kThunderbirdProfilesMacro, profiles);
            }
            *out = std::move(path); // A list, and another program's: nothing to create.
            return;
        }

        ThrowIfFailed(CreateFolderPath(path), kCreating);
        *out = std::move(path);
    });
}

HRESULT CAppFolderMgr::GetFolder(const std::wstring& item, std::wstring* out)
{
    return CatchAndReport([&] {
        std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> master;
        ThrowIfFailed(CONFIGLIB::GetGlobalMasterConfiguration(&master), L"Loading master configuration");
        ThrowIfFailed(ResolveFolderPath(master->GetString(kFoldersSection, item, L""), out),
                      L"Resolved folder path");
    });
}

HRESULT CONFIGLIB::CreateAppFolderMgr(std::shared_ptr<IAppFolderMgr>* out)
{
    *out = std::make_shared<CAppFolderMgr>();
    return S_OK;
}

HRESULT CONFIGLIB::GetConfigLocation(std::wstring* out)
{
    return g_AppFolderMgr.GetConfigLocation(out);
}

HRESULT CONFIGLIB::GetLogFileLocation(std::wstring* out)
{
    return g_AppFolderMgr.GetLogFileLocation(out);
}

HRESULT CONFIGLIB::GetCacheFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetCacheFolder(out);
}

HRESULT CONFIGLIB::GetFavouritesFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetFavouritesFolder(out);
}

HRESULT CONFIGLIB::GetIndexFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetIndexFolder(out);
}

HRESULT CONFIGLIB::GetCrashReportFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetCrashReportFolder(out);
}

HRESULT CONFIGLIB::GetBaseTempFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetBaseTempFolder(out);
}

HRESULT CONFIGLIB::GetIndexLogFolder(std::wstring* out)
{
    return g_AppFolderMgr.GetIndexLogFolder(out);
}
