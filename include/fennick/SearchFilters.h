#pragma once

// Persistent search filters: named conditions that the user switches on and off. The library stores them; the
// programs that search give them their meaning. A list and its filters are for one thread at a time.

#include <fennick/ConfigData.h>
#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>

namespace INTERNAL_IFC {

class ISearchFilter {
public:
    virtual ~ISearchFilter() = default;

    /// True after any setter, even one that changed nothing.
    virtual bool IsModified() = 0;
    virtual void ClearModified() = 0;

    virtual bool IsActive() = 0;
    virtual std::wstring GetDescription() = 0;
    /// The condition.
    virtual std::wstring GetValue() = 0;
    /// The kind of expression that the condition is.
    virtual int GetExpr() = 0;
    virtual int GetType() = 0;

    virtual void SetActive(bool active) = 0;
    virtual void SetDescription(const std::wstring& description) = 0;
    virtual void SetValue(const std::wstring& value) = 0;
    virtual void SetExpr(int expr) = 0;
    /// Any type but 0 is loaded again as 1.
    virtual void SetType(int type) = 0;

    /// Copies the modified flag too.
    virtual std::shared_ptr<ISearchFilter> Clone() = 0;
};

/// Shares its filters with its callers: it never copies one.
class ISearchFilterList {
public:
    virtual ~ISearchFilterList() = default;

    /// Both cover the list and each of its filters.
    virtual bool IsModified() = 0;
    virtual void ClearModified() = 0;

    virtual int GetCount() = 0;
    /// These three ignore an index out of range and an empty pointer, and mark the list as modified
    /// regardless.
    virtual void Add(const std::shared_ptr<ISearchFilter>& filter) = 0;
    virtual void Remove(int index) = 0;
    virtual void Replace(int index, const std::shared_ptr<ISearchFilter>& filter) = 0;
    /// Empty for an index out of range.
    virtual std::shared_ptr<ISearchFilter> GetAt(int index) = 0;

    /// Replaces the filters with those of a text from GetXml; nothing then counts as modified. A text that
    /// does not parse, or claims fewer than 0 or more than 100000 filters, is logged and gives an empty list.
    virtual void LoadXml(const std::wstring& xml) = 0;
    virtual std::wstring GetXml() = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

/// The list stored in `config`. Without one, the built-in filters in the present language, none of them
/// active, as a modified list.
FENNICK_API HRESULT LoadSearchFilterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                         std::shared_ptr<INTERNAL_IFC::ISearchFilterList>* out);

/// Stores the list in `config`, which the caller then saves, and clears the list's modified flags. A list too
/// long to be loaded again gives CP_E_INVALID_DATA and changes nothing.
FENNICK_API HRESULT SaveSearchFilterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                         const std::shared_ptr<INTERNAL_IFC::ISearchFilterList>& list);

/// An inactive filter without texts, of expression kind 1 and type 0.
FENNICK_API HRESULT CreateBlankSearchFilter(std::shared_ptr<INTERNAL_IFC::ISearchFilter>* out);

} // namespace CONFIGLIB
