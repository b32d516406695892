// CLanguageMgr: look-ups and names.

#include "language/LanguageMgr.h"

#include "language/RegexCompiler.h"
#include "language/StringPtrList.h"
#include "language/TextMarkup.h"
#include "runtime/Text.h"

#include <fennick/Identity.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// Answers look-ups in the loaded language and keeps the program's names. A string is found in a
// dialog or menu or in a numbered table, then passes through ExpandString, which puts the names
// into marked texts. One lock guards the shared maps, and methods that hold it call others that
// take it again, so it must let the same thread in twice. FindResData and CopyString give results
// that outlast the lock.
constexpr int kMainTable = 2;

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

std::wstring WithoutWhiteSpace(std::wstring text)
{
    // std::isspace is undefined for values beyond unsigned char, so the range test must come
    // first. Wider spaces such as U+3000 therefore stay.
    std::erase_if(text, [](wchar_t c) { return c <= UCHAR_MAX && std::isspace(c); });
    return text;
}

} // namespace

std::wstring CLanguageMgr::GetFileName()
{
    const CQXCritSecLock lock(&m_lock);
    return m_path;
}

bool CLanguageMgr::IsLoaded()
{
    const CQXCritSecLock lock(&m_lock);
    // Only dialogs and menus count; string tables and expressions do not.
    return !m_resources.empty();
}

void CLanguageMgr::Clear()
{
    const CQXCritSecLock lock(&m_lock);
    m_resources.clear();
    m_tables.clear();
    m_regexes.clear();
}

void CLanguageMgr::SetAppName(const std::wstring& name, const std::wstring& secondName)
{
    // "Foo Bar" gives the program file "FooBar.exe" and the short name "foobar".
    const std::wstring compactName = WithoutWhiteSpace(name);
    {
        const CQXCritSecLock lock(&m_lock);
        m_appName = name;
        m_secondName = secondName;
        m_exeName = compactName + L".exe";
        m_shortName = ToLower(compactName);
    }
    CONFIGLIB::SetDefaultAppName(name);
}

const wchar_t* CLanguageMgr::GetAppName()
{
    const CQXCritSecLock lock(&m_lock);
    return m_appName.c_str();
}

const wchar_t* CLanguageMgr::GetAppSecondName()
{
    const CQXCritSecLock lock(&m_lock);
    return m_secondName.c_str();
}

const wchar_t* CLanguageMgr::GetAppShortName()
{
    const CQXCritSecLock lock(&m_lock);
    return m_shortName.c_str();
}

const wchar_t* CLanguageMgr::GetHelpLanguage()
{
    const CQXCritSecLock lock(&m_lock);
    return m_helpLanguage.c_str();
}

const wchar_t* CLanguageMgr::GetString(int resId, int strId, int overrideTable)
{
    const CQXCritSecLock lock(&m_lock);
    // From 0 up, resId is a dialog or menu, and the override is not looked at. Below 0 it is a
    // table: -2 reads table 2, after the override table if one is given.
    if (resId >= 0) {
        const auto resource = FindResData(resId);
        return OrEmpty(resource ? ExpandString(&resource->GetStrings(), strId) : nullptr);
    }
    if (overrideTable != RES::kNoOverrideTable) {
        if (const wchar_t* text = ExpandString(FindTable(overrideTable), strId)) {
            return text;
        }
    }
    return OrEmpty(ExpandString(FindTable(resId), strId));
}

const wchar_t* CLanguageMgr::GetStringById(int id)
{
    const CQXCritSecLock lock(&m_lock);
    return OrEmpty(ExpandString(FindTable(kMainTable), id));
}

std::wstring CLanguageMgr::CopyStringById(int id)
{
    const CQXCritSecLock lock(&m_lock);
    return GetStringById(id);
}

const wchar_t* CLanguageMgr::TranslateText(int resId, const wchar_t* text, int overrideTable)
{
    const int number = ParseTextNumber(text).value_or(0);
    // A marked text whose string is missing becomes empty, not the text passed in.
    return number != 0 ? GetString(resId, number, overrideTable) : text;
}

const wchar_t* CLanguageMgr::GetResourceExtra(int resId, int index)
{
    const CQXCritSecLock lock(&m_lock);
    const auto resource = FindResData(resId);
    const std::wstring* extra = resource ? resource->GetExtras().Find(index) : nullptr;
    return extra ? extra->c_str() : nullptr;
}

RES::ILanguageRegexMgr* CLanguageMgr::GetRegexMgr()
{
    return this;
}

std::shared_ptr<boost::wregex> CLanguageMgr::GetRegex(int id)
{
    const CQXCritSecLock lock(&m_lock);
    if (const auto known = m_regexes.find(id); known != m_regexes.end()) {
        return known->second;
    }
    // An expression that the document defines is in the map already; any other string is compiled
    // on first use. A pattern that fails throws, so nothing is kept for it.
    auto regex = CompileRegex(GetStringById(id), /*caseSensitive=*/false);
    if (id > 0) {
        m_regexes[id] = regex;
    }
    return regex;
}

const CLanguageMgr::CStringPtrList* CLanguageMgr::FindTable(int signedNumber) const
{
    // Widened first because the absolute value of INT_MIN does not fit an int.
    const auto table = m_tables.find(std::abs(std::int64_t{signedNumber}));
    return table != m_tables.end() ? table->second.get() : nullptr;
}

const wchar_t* CLanguageMgr::ExpandString(const CStringPtrList* list, int index)
{
    const std::wstring* stored = list ? list->Find(index) : nullptr;
    if (!stored) {
        return nullptr;
    }
    if (!stored->starts_with(kPlaceholderMarker)) {
        return stored->c_str();
    }

    std::wstring text = stored->substr(1);
    ReplaceAll(text, L"%APP_NAME%", m_appName);
    ReplaceAll(text, L"%APP_EXE%", m_exeName);
    ReplaceAll(text, L"%app_name%", m_shortName);
    // The buffer keeps the last 100 expansions, and each call adds one, even for the same string.
    // The pointer returned is good until 100 more have pushed it out.
    m_expansions.push_back(std::move(text));
    return m_expansions.back().c_str();
}

std::shared_ptr<CLanguageMgr::CResData> CLanguageMgr::FindResData(int id)
{
    const CQXCritSecLock lock(&m_lock);
    const auto resource = m_resources.find(id);
    return resource != m_resources.end() ? resource->second : nullptr;
}

std::optional<std::wstring> CLanguageMgr::CopyString(const CStringPtrList* list, int index)
{
    const CQXCritSecLock lock(&m_lock);
    const wchar_t* text = ExpandString(list, index);
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}
