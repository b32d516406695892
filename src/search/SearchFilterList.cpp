// The list is stored as one string item, whose text is a configuration document of its own: the number of
// filters, and a section for each.

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "search/Indexing.h"
#include "search/SearchFilter.h"
#include "store/DataMgr.h"

#include <algorithm>

using INTERNAL_IFC::IConfigDataMgr;
using INTERNAL_IFC::ISearchFilter;
using INTERNAL_IFC::ISearchFilterList;

namespace {

// In the caller's document.
constexpr wchar_t kListSection[] = L"PersistentFilters";
constexpr wchar_t kListItem[] = L"List";

// In the nested one.
constexpr wchar_t kSizeSection[] = L"SF";
constexpr wchar_t kSizeItem[] = L"size";
constexpr wchar_t kActiveItem[] = L"active";
constexpr wchar_t kExprItem[] = L"expr";
constexpr wchar_t kTypeItem[] = L"type";
constexpr wchar_t kDescriptionItem[] = L"descr";
constexpr wchar_t kValueItem[] = L"val";

// Checked on loading and on saving alike, so that no list is stored that could not be read back.
constexpr int kMaxFilters = 100000;

// The description is an id, so that the table can be constant while the text is looked up when the
// list is built.
struct BuiltInFilter {
    int descriptionId;
    const wchar_t* value;
    int expr;
    int type;
};

// The list that a configuration without a stored one starts with. Each of these begins inactive,
// as the constructor leaves it.
constexpr BuiltInFilter kBuiltInFilters[] = {
    {37, LR"(-\\(\.svn|\.hg|\.git|cvs)\\)", 2, 0},
    {38, L"!$(ProgramFiles);!$(ProgramFilesx86)", 1, 0},
    {40, L"!$(WindowsFolder)", 1, 0},
    {42, L"-recycle", 1, 0},
    {914, L"NOT:*.exe;*.dll;*.sys", 4, 1},
    {899, L"NOT:<~$", 4, 1},
};

// False, and logged, for a number of filters that no stored list may have.
bool CheckFilterCount(std::int64_t count)
{
    const bool valid = count >= 0 && count <= kMaxFilters;
    if (!valid) {
        LogUserError(CP_E_INVALID_DATA, L"Invalid number of search filters: " + std::to_wstring(count));
    }
    return valid;
}

std::shared_ptr<IConfigDataMgr> MakeDocument()
{
    std::shared_ptr<IConfigDataMgr> document;
    CONFIGLIB::CreateBlankConfigDataMgr(&document);
    return document;
}

// Reader and writer both name sections through this, counting from zero: the first filter is in
// "F0".
std::wstring FilterSection(int index)
{
    return L"F" + std::to_wstring(index);
}

std::shared_ptr<ISearchFilter> ReadFilter(IConfigDataMgr& document, const std::wstring& section)
{
    // A tiny text can claim the greatest number of filters: spare each missing one its five reads.
    if (!document.SectionExists(section)) {
        // A placeholder instead of nothing, so that the list keeps the stated size and later
        // filters keep their index.
        return std::make_shared<CSearchFilter>(L"", L"", /*expr=*/0, /*type=*/0);
    }
    // Any type other than 0 is read as 1, so a stored 7 becomes 1.
    auto filter = std::make_shared<CSearchFilter>(
        document.GetString(section, kDescriptionItem, L""), document.GetString(section, kValueItem, L""),
        document.GetInt(section, kExprItem, 0), document.GetInt(section, kTypeItem, 0) != 0 ? 1 : 0);
    // SetActive marks the filter as modified, so ClearModified has to follow, or a list just
    // loaded would seem edited.
    filter->SetActive(document.GetBool(section, kActiveItem, false));
    filter->ClearModified();
    return filter;
}

// Writes the same five items that ReadFilter reads; a change to one needs the same change to the
// other.
void WriteFilter(IConfigDataMgr& document, const std::wstring& section, ISearchFilter& filter)
{
    document.SetBool(section, kActiveItem, filter.IsActive());
    document.SetInt(section, kExprItem, filter.GetExpr());
    document.SetInt(section, kTypeItem, filter.GetType());
    document.SetString(section, kDescriptionItem, filter.GetDescription());
    document.SetString(section, kValueItem, filter.GetValue());
}

// A list of filters that it shares with its callers. They can change a filter without going
// through the list, so the modified state is made up of the list's own flag and the flags of its
// filters. No null filter ever gets in.
class CSearchFilterList final : public ISearchFilterList {
public:
    bool IsModified() override
    {
        return m_modified || std::ranges::any_of(m_filters, &ISearchFilter::IsModified);
    }

    void ClearModified() override
    {
        std::ranges::for_each(m_filters, &ISearchFilter::ClearModified);
        m_modified = false;
    }

    int GetCount() override { return static_cast<int>(m_filters.size()); }

    void Add(const std::shared_ptr<ISearchFilter>& filter) override
    {
        // The mark is set before the argument is checked, here and in Remove and Replace, so a
        // null filter or an index out of range changes no filter but still marks the list.
        m_modified = true;
        if (filter) {
            m_filters.push_back(filter);
        }
    }

    void Remove(int index) override
    {
        m_modified = true;
        if (HasIndex(m_filters, index)) {
            m_filters.erase(m_filters.begin() + index);
        }
    }

    void Replace(int index, const std::shared_ptr<ISearchFilter>& filter) override
    {
        m_modified = true;
        if (filter && HasIndex(m_filters, index)) {
            m_filters.begin()[index] = filter;
        }
    }

    std::shared_ptr<ISearchFilter> GetAt(int index) override { return ItemOrNull(m_filters, index); }

    void LoadXml(const std::wstring& xml) override
    {
        // The old content goes first: an empty text, one that does not parse or one with an
        // invalid count leaves an empty, unmodified list.
        m_filters.clear();
        m_modified = false;
        if (xml.empty()) {
            return;
        }

        const auto document = MakeDocument();
        // A text that does not parse is reported and holds no filters. One that only lacked memory must not
        // look like that: the next save would lose them.
        if (const HRESULT hr = document->LoadXmlW(xml); FAILED(hr) && !IsBadContent(hr)) {
            throw std::bad_alloc();
        }
        // Read as 64 bits, so that a number beyond int can be refused instead of narrowed. 100000
        // passes, while 100001 and -1 leave the list empty. The check also comes before the
        // reserve, which bounds the memory a stored number can ask for.
        if (const std::int64_t count = document->GetInt64(kSizeSection, kSizeItem, 0);
            CheckFilterCount(count)) {
            m_filters.reserve(static_cast<std::size_t>(count));
            for (int index = 0; index < count; ++index) {
                m_filters.push_back(ReadFilter(*document, FilterSection(index)));
            }
        }
    }

    std::wstring GetXml() override
    {
        const auto document = MakeDocument();
        document->SetInt(kSizeSection, kSizeItem, GetCount());
        for (int index = 0; index < GetCount(); ++index) {
            // GetAt cannot give null here, since the index is in range and Add and Replace turn
            // null away.
            WriteFilter(*document, FilterSection(index), *GetAt(index));
        }
        // An empty text, from a conversion that ran out of memory, would be stored as "no list".
        std::wstring xml = document->GetXmlW();
        if (xml.empty()) {
            throw std::bad_alloc();
        }
        return xml;
    }

private:
    std::vector<std::shared_ptr<ISearchFilter>> m_filters;
    bool m_modified = false;
};

} // namespace

HRESULT CONFIGLIB::LoadSearchFilterList(const std::shared_ptr<IConfigDataMgr>& config,
                                        std::shared_ptr<ISearchFilterList>* out)
{
    auto list = std::make_shared<CSearchFilterList>();
    // Only an absent or empty text brings in the built-in filters. A list that the user has
    // emptied is stored as a document with size 0, which is not an empty text, so it stays empty.
    if (const std::wstring xml = config->GetString(kListSection, kListItem, L""); !xml.empty()) {
        list->LoadXml(xml);
    } else {
        for (const auto& [descriptionId, value, expr, type] : kBuiltInFilters) {
            // Add leaves the list marked as modified, unlike LoadXml.
            list->Add(std::make_shared<CSearchFilter>(GetLanguageString(descriptionId), value, expr, type));
        }
    }
    *out = std::move(list);
    return S_OK;
}

HRESULT CONFIGLIB::SaveSearchFilterList(const std::shared_ptr<IConfigDataMgr>& config,
                                        const std::shared_ptr<ISearchFilterList>& list)
{
    // Checked before anything is written, so a list that is too long leaves the stored one in
    // place and keeps its modified marks.
    if (!CheckFilterCount(list->GetCount())) {
        return CP_E_INVALID_DATA;
    }
    // GetXml may throw, and the marks are cleared only after the text has been handed to the
    // configuration, so a failure does not make unsaved changes look saved.
    config->SetString(kListSection, kListItem, list->GetXml());
    list->ClearModified();
    return S_OK;
}
