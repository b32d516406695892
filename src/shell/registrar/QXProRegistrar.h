#pragma once

#include <fennick/Registrar.h>

#include <string>

class CQXProRegistrar final : public CONFIGLIB::ICOMRegistrar {
public:
    HRESULT GetRegistrationStatus(VARIANT_BOOL* fileAssociations, VARIANT_BOOL* folderContextMenus,
                                  VARIANT_BOOL* findMenu, VARIANT_BOOL* explorerF3) override;
    HRESULT SetFileAssociations(VARIANT_BOOL on) override;
    HRESULT SetFolderContextMenus(VARIANT_BOOL on) override;
    HRESULT SetExplorerF3(VARIANT_BOOL on) override;
    HRESULT SetFindMenu(VARIANT_BOOL on) override;
    HRESULT IsHotKeyWatcherRegistered(VARIANT_BOOL* registered) override;
    HRESULT SetHotKeyWatcher(VARIANT_BOOL on) override;
    HRESULT IsFileContextMenuRegistered(VARIANT_BOOL* registered) override;
    HRESULT SetFileContextMenu(VARIANT_BOOL on) override;
    HRESULT SetIndexScheduler(VARIANT_BOOL on) override;
};

// Shared by the class's source files.

/// The edition's internal name as it was when first asked for.
std::wstring GetRegistrarAppName();

bool IsFileAssociationRegistered();
bool IsFolderContextMenuRegistered();
bool IsExplorerF3Registered();

inline VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}
