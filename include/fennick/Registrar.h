#pragma once

#include <fennick/Export.h>

#include <windows.h>

#include <wtypes.h>

#include <memory>

namespace CONFIGLIB {

/// Writes, tests and removes the registry entries that tie the suite into the shell. The COM classes that
/// they name are registered apart, by regsvr32. Any thread may call any operation.
///
/// Any value but 0 switches on. That stops at the first entry that cannot be written; what was written stays.
/// Switching off tries every entry, and succeeds for those that were never there. An entry that cannot be
/// written or removed gives CP_E_REGISTRATION. A test that cannot read its entry logs that and answers false.
class ICOMRegistrar {
public:
    virtual ~ICOMRegistrar() = default;

    /// `findMenu` is always false.
    virtual HRESULT GetRegistrationStatus(VARIANT_BOOL* fileAssociations, VARIANT_BOOL* folderContextMenus,
                                          VARIANT_BOOL* findMenu, VARIANT_BOOL* explorerF3) = 0;

    /// The suite's three document types. Switching off leaves an extension that another program has taken.
    virtual HRESULT SetFileAssociations(VARIANT_BOOL on) = 0;
    /// The menu item of folders, their backgrounds and drives.
    virtual HRESULT SetFolderContextMenus(VARIANT_BOOL on) = 0;
    /// F3 and Ctrl+F in Explorer. This one is machine-wide, and so takes administrator rights.
    virtual HRESULT SetExplorerF3(VARIANT_BOOL on) = 0;
    /// Does nothing.
    virtual HRESULT SetFindMenu(VARIANT_BOOL on) = 0;

    virtual HRESULT IsHotKeyWatcherRegistered(VARIANT_BOOL* registered) = 0;
    /// The hot-key monitor's start at log-on. Also starts the monitor now, or asks it to quit and gives it a
    /// second to do so. Changes nothing when the events shared with the monitor cannot be had.
    virtual HRESULT SetHotKeyWatcher(VARIANT_BOOL on) = 0;

    virtual HRESULT IsFileContextMenuRegistered(VARIANT_BOOL* registered) = 0;
    /// The menu item of files.
    virtual HRESULT SetFileContextMenu(VARIANT_BOOL on) = 0;

    /// The start at log-on, as scheduler, of the index manager that lies beside the calling program.
    virtual HRESULT SetIndexScheduler(VARIANT_BOOL on) = 0;
};

FENNICK_API HRESULT CreateCOMRegistrar(std::shared_ptr<ICOMRegistrar>* out);

} // namespace CONFIGLIB
