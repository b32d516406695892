#pragma once

#include "language/RegexCompiler.h"
#include "runtime/CritSec.h"
#include "runtime/Globals.h"

#include <fennick/Language.h>
#include <fennick/LanguageRegex.h>
#include <fennick/Managers.h>

#include <boost/circular_buffer.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

class CFailureTally;

/// Holds the user's language. It neither logs nor calls a window while it holds its lock.
class CLanguageMgr final : public RES::ILanguageMgr,
                           public RES::ILanguageRegexMgr,
                           public INTERNAL_IFC::IUnknownMgr,
                           public ILanguageStringCopier {
public:
    HRESULT LoadXml(const std::string& xml) override;
    HRESULT LoadFromFile(const std::wstring& path) override;
    std::wstring GetFileName() override;
    bool IsLoaded() override;
    void SetAppName(const std::wstring& name, const std::wstring& secondName) override;
    const wchar_t* GetHelpLanguage() override;
    const wchar_t* GetString(int resId, int strId, int overrideTable) override;
    const wchar_t* TranslateText(int resId, const wchar_t* text, int overrideTable) override;
    const wchar_t* GetResourceExtra(int resId, int index) override;
    const wchar_t* GetStringById(int id) override;
    RES::ILanguageRegexMgr* GetRegexMgr() override;
    const wchar_t* GetAppName() override;
    const wchar_t* GetAppSecondName() override;
    const wchar_t* GetAppShortName() override;
    HRESULT TranslateMenu(int menuId, int overrideMenuId, HMENU menu) override;
    HRESULT TranslateDialog(int dialogId, HWND window) override;

    std::shared_ptr<boost::wregex> GetRegex(int id) override;

    std::wstring CopyStringById(int id) override;

    /// Drops the dialogs, menus, string tables and expressions. The names, help language and path stay.
    void Clear();

private:
    class CStringPtrList;
    class CResData;

    static constexpr std::size_t kExpansionsKept = 100;

    // Look-ups, with the lock held. Each gives null for what is missing, and `list` may be null.
    const CStringPtrList* FindTable(int signedNumber) const;
    const wchar_t* ExpandString(const CStringPtrList* list, int index);

    // Look-ups that take the lock, and whose results stay good after it is left.
    std::shared_ptr<CResData> FindResData(int id);
    std::optional<std::wstring> CopyString(const CStringPtrList* list, int index);

    // Loading, with the lock held: LanguageMgrXml.cpp.
    void LoadTranslation(const tinyxml2::XMLElement& root);
    void LoadDialog(const tinyxml2::XMLElement& element);
    /// The resource that the element defines; null when it only names another.
    CResData* LoadMenu(const tinyxml2::XMLElement& element);
    void LoadStringTable(const tinyxml2::XMLElement& element);
    void LoadResEntries(CStringPtrList& list, const tinyxml2::XMLElement& element);
    static void SetResText(CStringPtrList& list, int index, std::string_view utf8);
    void SetResRef(CStringPtrList& list, int index, std::string_view reference);
    void CompileResRegex(int index, std::string_view utf8, std::string_view caseAttribute);
    std::shared_ptr<CResData> GetOrCreateResData(int id);

    // Without the lock: LanguageMgrWindows.cpp.
    void TranslateControl(const CStringPtrList& list, HWND control, CFailureTally& failures);
    HRESULT TranslateMenuItems(const CStringPtrList& list, const CStringPtrList* overrideList, HMENU menu,
                               CFailureTally& failures);

    CQXCritSec m_lock;
    boost::circular_buffer<std::wstring> m_expansions{kExpansionsKept};
    // Maps, because a document chooses the keys: a huge one must cost no more memory than a small one.
    std::map<int, std::shared_ptr<CResData>> m_resources;
    std::map<std::int64_t, std::shared_ptr<CStringPtrList>> m_tables;
    std::map<int, std::shared_ptr<boost::wregex>> m_regexes;
    // What the expressions of the document being loaded may still cost.
    CRegexBudget m_regexBudget;
    std::wstring m_helpLanguage;
    std::wstring m_appName;
    std::wstring m_secondName;
    std::wstring m_exeName;
    std::wstring m_shortName;
    std::wstring m_path;
};

/// The registered manager; empty before start-up and after clean-up.
std::shared_ptr<RES::ILanguageMgr> GetGlobalLanguageMgr();
