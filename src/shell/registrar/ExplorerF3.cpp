// CQXProRegistrar: the entries that make Explorer create the F3 class for each window.

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "shell/ClassIds.h"
#include "shell/registrar/Entries.h"
#include "shell/registrar/QXProRegistrar.h"

#include <fennick/Identity.h>

namespace {

constexpr wchar_t kPaidSearchF3ClsidText[] = L"{B1DB573D-2C1A-45A6-8FC5-D3CEDCF62A4A}";
constexpr int kDisplayNameStringId = 251;

std::wstring GetSearchF3Clsid()
{
    return CONFIGLIB::IsTobrisk() ? kSearchF3ClsidText : kPaidSearchF3ClsidText;
}

std::wstring GetBrowserHelperObjectKey()
{
    return LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\)" +
           GetSearchF3Clsid();
}

// The name under which the system lists its add-ons. F3 works without it, so a failure does not count.
void TranslateClassName()
{
    const std::wstring name = GetLanguageString(kDisplayNameStringId);
    UniqueKey key;
    if (!name.empty() && OpenRegistryKey(HKEY_CLASSES_ROOT, L"CLSID\\" + GetSearchF3Clsid(), kEntryAccess,
                                         &key) == ERROR_SUCCESS) {
        WriteRegistryString(key.Get(), nullptr, name);
    }
}

void EnableBrowserExtensions()
{
    constexpr wchar_t kKey[] = LR"(SOFTWARE\Microsoft\Internet Explorer\Main)";
    constexpr wchar_t kSwitch[] = L"Enable Browser Extensions";
    constexpr wchar_t kEnabled[] = L"yes";

    UniqueKey key;
    ThrowUnless(OpenRegistryKey(HKEY_CURRENT_USER, kKey, kEntryAccess, &key) == ERROR_SUCCESS,
                CP_E_REGISTRATION, L"Opening explorer main");
    std::wstring state;
    if (FAILED(ReadRegistryString(key.Get(), kSwitch, &state)) || !EqualsNoCase(state, kEnabled)) {
        ThrowUnless(WriteRegistryString(key.Get(), kSwitch, kEnabled) == ERROR_SUCCESS, CP_E_REGISTRATION,
                    L"Enabling browser extensions");
    }
}

} // namespace

bool IsExplorerF3Registered()
{
    return HasDefaultValue(HKEY_LOCAL_MACHINE, GetBrowserHelperObjectKey(), GetRegistrarAppName());
}

HRESULT CQXProRegistrar::SetExplorerF3(VARIANT_BOOL on)
{
    return CatchAndReport([&] {
        if (!on) {
            return RemoveKeyEntry(HKEY_LOCAL_MACHINE, GetBrowserHelperObjectKey());
        }
        // Once an administrator has done this part, any user can do the rest.
        if (!IsExplorerF3Registered()) {
            WriteEntry(HKEY_LOCAL_MACHINE, GetBrowserHelperObjectKey(), nullptr, GetRegistrarAppName(),
                       {L"Creating Explorer F3 BHO", L"Setting Explorer F3 name"});
            TranslateClassName();
        }
        EnableBrowserExtensions();
        return S_OK;
    });
}
