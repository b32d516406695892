// The entry points that COM and regsvr32 call; ComExports.def exports them.

#include "shell/ClassIds.h"
#include "shell/QXProContextMenu.h"
#include "shell/QXProSearchF3.h"
#include "shell/com/ClassFactory.h"
#include "shell/com/Server.h"

#include <olectl.h>

#include <cwchar>

namespace {

constexpr wchar_t kAppContainerCompatible[] = L"{59fb2056-d625-48d0-a944-1a85b5ab2640}";

constexpr ComClass kObjectMap[] = {
    {
        .clsid = CLSID_TobriskContextMenu,
        .clsidText = kContextMenuClsidText,
        .name = L"TobriskContextMenu class",
        .categoryText = nullptr,
        .factory = g_ClassFactory<CQXProContextMenu>,
    },
    {
        .clsid = CLSID_TobriskSearchF3,
        .clsidText = kSearchF3ClsidText,
        .name = L"TobriskSearchF3 class",
        .categoryText = kAppContainerCompatible,
        .factory = g_ClassFactory<CQXProSearchF3>,
    },
};

constexpr ComServer kServer{L"{D21C0FC9-8BDD-4c69-A853-D67975E1A16A}", L"1.0", kObjectMap};

} // namespace

STDAPI DllCanUnloadNow()
{
    return g_ShellExtModule.IsLocked() ? S_FALSE : S_OK;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the system's header has its own.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    for (const ComClass& entry : kObjectMap) {
        if (entry.clsid == clsid) {
            return entry.factory.QueryInterface(iid, out);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer()
{
    return RegisterServer(kServer, g_ShellExtModule.GetRegistrationScope());
}

STDAPI DllUnregisterServer()
{
    return UnregisterServer(kServer, g_ShellExtModule.GetRegistrationScope());
}

STDAPI DllInstall(BOOL install, const wchar_t* commandLine)
{
    if (commandLine && _wcsicmp(commandLine, L"user") == 0) {
        g_ShellExtModule.SwitchToPerUserRegistration();
    }
    if (!install) {
        return DllUnregisterServer();
    }
    const HRESULT hr = DllRegisterServer();
    if (FAILED(hr)) {
        DllUnregisterServer();
    }
    return hr;
}
