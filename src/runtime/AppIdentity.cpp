#include "runtime/AppIdentity.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"

namespace {

struct Edition {
    const wchar_t* exeName;
    const wchar_t* displayName;
    const wchar_t* internalName;
};

constexpr Edition kPaidEdition{L"QuarrixPro.exe", L"Quarrix Pro", L"QuarrixPro"};
constexpr Edition kFreeEdition{L"Tobrisk.exe", L"Tobrisk", L"Tobrisk"};

constexpr wchar_t kDefaultAppNameValue[] = L"DefaultAppName";

enum class PortableState {
    Unknown,
    Portable,
    Installed,
};

PortableState g_PortableState = PortableState::Unknown;

std::wstring FindMainExecutable()
{
    if (std::wstring folder; SUCCEEDED(CONFIGLIB::GetAppPath(&folder))) {
        for (const Edition& edition : {kPaidEdition, kFreeEdition}) {
            if (PathExists(CombinePath(folder, edition.exeName))) {
                return edition.exeName;
            }
        }
    }
    return {};
}

PortableState FindPortableState()
{
    std::wstring folder;
    const bool installed = FAILED(CONFIGLIB::GetAppPath(&folder)) || PathExists(folder + L"\\fennick.dll");
    return installed ? PortableState::Installed : PortableState::Portable;
}

const Edition& GetEdition()
{
    return CONFIGLIB::IsTobrisk() ? kFreeEdition : kPaidEdition;
}

} // namespace

std::wstring GetAppRegistryRoot()
{
    return CombinePath(kMakerRegistryRoot, GetEdition().internalName);
}

HRESULT GetAppRelativePath(const std::wstring& tail, std::wstring* out)
{
    return CatchAndReport([&] {
        std::wstring folder;
        ThrowIfFailed(CONFIGLIB::GetAppPath(&folder), L"Getting path");
        *out = CombinePath(folder, tail);
    });
}

HRESULT CONFIGLIB::GetAppPath(std::wstring* out)
{
    return CatchAndReport(
        [&] { *out = Cached(g_ConfigLibLock, g_AppPath, [] { return GetModuleFolder(g_ModuleInstance); }); });
}

HRESULT CONFIGLIB::GetAppExeName(std::wstring* out)
{
    std::wstring name = Cached(g_ConfigLibLock, g_AppExeName, FindMainExecutable);
    if (name.empty()) {
        return CP_E_INVALID_DATA;
    }
    *out = std::move(name);
    return S_OK;
}

BOOL CONFIGLIB::IsTobrisk()
{
    std::wstring name;
    return SUCCEEDED(GetAppExeName(&name)) && name == kFreeEdition.exeName;
}

HRESULT CONFIGLIB::GetAppDisplayName(std::wstring* out)
{
    *out = GetEdition().displayName;
    return S_OK;
}

HRESULT CONFIGLIB::GetAppInternalName(std::wstring* out)
{
    *out = GetEdition().internalName;
    return S_OK;
}

HRESULT CONFIGLIB::GetRegistryOption(const std::wstring& valueName, unsigned long* out)
{
    const auto value = ReadRegistryDword(HKEY_CURRENT_USER, GetAppRegistryRoot(), valueName.c_str());
    *out = value.value_or(0);
    return value ? S_OK : S_FALSE;
}

HRESULT CONFIGLIB::GetRegistryPolicyRoot(std::wstring* out)
{
    *out = Cached(g_ConfigLibLock, g_PolicyRoot,
                  [] { return CombinePath(L"Software\\Policies\\Veltrane", GetEdition().internalName); });
    return S_OK;
}

BOOL CONFIGLIB::IsPortableInstall()
{
    return Cached(g_ConfigLibLock, g_PortableState, FindPortableState) == PortableState::Portable;
}

HRESULT CONFIGLIB::SetDefaultAppName(const std::wstring& name)
{
    return CatchAndReport([&] {
        // The key is never created here: a portable copy has none and must leave the registry alone.
        UniqueKey key;
        if (OpenRegistryKey(HKEY_CURRENT_USER, GetAppRegistryRoot(), KEY_WRITE, &key) == ERROR_SUCCESS) {
            const LSTATUS status = WriteRegistryString(key.Get(), kDefaultAppNameValue, name);
            ThrowIfFailed(HRESULT_FROM_WIN32(static_cast<DWORD>(status)), L"Writing default app name");
        }
    });
}

HRESULT CONFIGLIB::GetDefaultAppName(std::wstring* out)
{
    return CatchAndReport([&] {
        UniqueKey key;
        if (OpenRegistryKey(HKEY_CURRENT_USER, GetAppRegistryRoot(), KEY_READ, &key) == ERROR_SUCCESS) {
            ReadRegistryString(key.Get(), kDefaultAppNameValue, out);
        }
        if (out->empty()) {
            *out = L"Quarrix";
        }
    });
}
