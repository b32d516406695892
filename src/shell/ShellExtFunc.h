#pragma once

#include "shell/MenuBitmap.h"

#include <fennick/ConfigData.h>
#include <fennick/Interpreters.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

/// The work behind the menu item and the search keys. It belongs to one thread. An operation that returns an
/// HRESULT never throws. Explorer waits while the menu is built, so the selected files and the configuration
/// are not touched before the item is chosen.
class CShellExtFunc {
public:
    virtual ~CShellExtFunc() = default;

    void SetMenuTexts(const std::wstring& helpText, const std::wstring& verb, const std::wstring& menuText);

    /// Replaces the selection: with the data object's items or, without one, with the folder whose background
    /// was clicked. Either may be null. A failure leaves the selection empty.
    HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data);

    /// As IContextMenu's, for one item with the command offset 0. The menu borrows this object's bitmap.
    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags);
    /// Fails, and writes nothing, when the text does not fit.
    HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* buffer, UINT size) const;
    /// Uses up the selection. E_FAIL for another handler's command. For ours kCommandLineTooLong when the
    /// selection is too long to start the application with, and S_OK otherwise, even if the launch fails.
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* command);

    /// Starts the main application on `text`. Messages may be dispatched meanwhile: the caller keeps this
    /// object alive, and any of its operations may be entered again.
    HRESULT LaunchApplication(const std::wstring& text, bool addFile);

    /// Loaded on first use, and again when its file has changed. `out` is empty after a failure.
    HRESULT GetMainConfig(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
    /// Loaded on first use and then kept. It tells which extensions are searched inside as the current list
    /// does, but may lack IFilter interpreters that the whole list has. `out` is empty after a failure.
    HRESULT GetInterpreterList(std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);

private:
    bool IsOurCommand(const CMINVOKECOMMANDINFO& command) const;
    /// The executable to start and the single-instance mode to start it in. Throws when there is no
    /// executable; without a configuration the mode is 0.
    void GetLaunchSettings(std::wstring* program, int* mode);
    /// The selection joined as one text, and whether all of it is searched inside: folders, archives, mail
    /// stores. Looks at every file up to the first that is not.
    void GetSelectionPaths(const std::vector<std::wstring>& selection, std::wstring* text,
                           bool* allContainers);
    bool IsContainer(const std::wstring& path);

    std::string m_narrowHelpText;
    std::string m_narrowVerb;
    std::wstring m_helpText;
    std::wstring m_verb;
    std::wstring m_menuText;
    UniqueBitmap m_menuBitmap;
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> m_mainConfig;
    std::vector<std::wstring> m_selection;
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList> m_interpreters;
};
