#pragma once

#include <fennick/ConfigData.h>
#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>

namespace RES {

class ILanguageRegexMgr; // Needs Boost: see <fennick/LanguageRegex.h>.

/// For `overrideTable`: look in the named table only.
inline constexpr int kNoOverrideTable = -99;

/// The texts of the user's language. Any thread may call any operation.
///
/// Look-ups hand out pointers into the manager; copy what you keep. A stored text lives until clean-up or
/// until a load replaces it, a name until the next SetAppName, and a text with its placeholders expanded
/// until 100 more have been.
class ILanguageMgr {
public:
    virtual ~ILanguageMgr() = default;

    /// Loads a UTF-8 language document. It replaces all dialogs and menus, and the string tables that it
    /// defines. After a failure the manager holds what was read up to it.
    virtual HRESULT LoadXml(const std::string& xml) = 0;
    /// Refuses, unread, a file larger than a configuration file may be (10,485,759 bytes), with
    /// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE).
    virtual HRESULT LoadFromFile(const std::wstring& path) = 0;
    /// The path last given to LoadFromFile, whether or not it loaded.
    virtual std::wstring GetFileName() = 0;
    /// True when there is at least one dialog or menu; string tables do not count.
    virtual bool IsLoaded() = 0;

    /// Sets what %APP_NAME%, %APP_EXE% and %app_name% expand to, and stores `name` as the default name.
    virtual void SetAppName(const std::wstring& name, const std::wstring& secondName) = 0;
    virtual const wchar_t* GetHelpLanguage() = 0;

    /// Text `strId` of dialog or menu `resId`. A negative `resId` names a string table, and `overrideTable`
    /// another that is tried first. Empty, never null, when there is no such text.
    virtual const wchar_t* GetString(int resId, int strId, int overrideTable) = 0;
    /// GetString for a text of the form "{12}"; any other text comes back as the same pointer.
    virtual const wchar_t* TranslateText(int resId, const wchar_t* text, int overrideTable) = 0;
    /// An extra value as stored (1 is a dialog's "maxgrow"), or null.
    virtual const wchar_t* GetResourceExtra(int resId, int index) = 0;
    /// Text `id` of string table 2. Empty, never null, when there is none.
    virtual const wchar_t* GetStringById(int id) = 0;
    /// Another interface of this same object.
    virtual ILanguageRegexMgr* GetRegexMgr() = 0;

    virtual const wchar_t* GetAppName() = 0;
    virtual const wchar_t* GetAppSecondName() = 0;
    virtual const wchar_t* GetAppShortName() = 0;

    /// Replaces the "{12}" texts of a menu and of the submenus under them. An `overrideMenuId` above 0 names
    /// a menu whose texts come first.
    virtual HRESULT TranslateMenu(int menuId, int overrideMenuId, HMENU menu) = 0;
    /// Replaces the "{12}" texts of a window's descendants, and its caption.
    virtual HRESULT TranslateDialog(int dialogId, HWND window) = 0;
};

} // namespace RES

namespace CONFIGLIB {

/// Gives S_OK and an empty pointer before start-up and after clean-up.
FENNICK_API HRESULT GetLanguageMgr(std::shared_ptr<RES::ILanguageMgr>* out);

/// The manager's operations of the same names; CP_E_NO_LANGUAGE unless there is a manager that IsLoaded.
FENNICK_API HRESULT TranslateDialog(int dialogId, HWND window);
FENNICK_API HRESULT TranslateMenu(int menuId, int overrideMenuId, HMENU menu);
FENNICK_API HRESULT TranslateMenu(int menuId, HMENU menu);

/// The installation's folder of language files, ending in a backslash.
FENNICK_API HRESULT GetLangFileLocation(std::wstring* out);

/// Loads the file of that folder that `config` names in "Language"/"File", or else `defaultFileName`. When it
/// does not load, the document built into the module is tried. `out` may be null, and is set only on success.
/// CP_E_NO_LANGUAGE when there is no manager.
FENNICK_API HRESULT LoadLanguageMgr(std::shared_ptr<RES::ILanguageMgr>* out,
                                    const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                    const wchar_t* defaultFileName);

} // namespace CONFIGLIB
