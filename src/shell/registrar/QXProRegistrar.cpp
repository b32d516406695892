#include "shell/registrar/QXProRegistrar.h"

#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"

namespace {

// Guarded by g_ConfigLibLock.
std::wstring g_RegistrarAppInternalName;

} // namespace

std::wstring GetRegistrarAppName()
{
    return Cached(g_ConfigLibLock, g_RegistrarAppInternalName, [] {
        std::wstring name;
        CONFIGLIB::GetAppInternalName(&name);
        return name;
    });
}

HRESULT CQXProRegistrar::GetRegistrationStatus(VARIANT_BOOL* fileAssociations,
                                               VARIANT_BOOL* folderContextMenus, VARIANT_BOOL* findMenu,
                                               VARIANT_BOOL* explorerF3)
{
    return CatchAndReport([&] {
        *fileAssociations = ToVariantBool(IsFileAssociationRegistered());
        *folderContextMenus = ToVariantBool(IsFolderContextMenuRegistered());
        *findMenu = VARIANT_FALSE;
        *explorerF3 = ToVariantBool(IsExplorerF3Registered());
    });
}

HRESULT CQXProRegistrar::SetFindMenu(VARIANT_BOOL /*on*/)
{
    return S_OK;
}

HRESULT CONFIGLIB::CreateCOMRegistrar(std::shared_ptr<ICOMRegistrar>* out)
{
    *out = std::make_shared<CQXProRegistrar>();
    return S_OK;
}
