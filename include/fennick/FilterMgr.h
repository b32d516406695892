#pragma once

// Which file types the system's IFilter handlers can read. Extensions go without the dot, in and out.

#include <fennick/ConfigData.h>
#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace INTERNAL_IFC {

/// For one thread at a time. Every call reads the classes root afresh, where a missing key is no failure.
/// With `strict`, the system's handlers for text-like files count as no filter.
class IFilterMgr {
public:
    virtual ~IFilterMgr() = default;

    /// Keeps, in their order, the extensions that have a filter when not strict.
    virtual HRESULT KeepFilteredExts(std::vector<std::wstring>* extensions) = 0;
    /// Appends every extension that has a filter, then sorts all of `out` without regard to letter case.
    virtual HRESULT ListFilteredExts(std::vector<std::wstring>* out, bool strict) = 0;
    /// Pass an empty `out`: it is still empty when there is no filter, and "-1" for a filter whose class
    /// cannot be read. A failure is not logged.
    virtual HRESULT GetFilterCLSID(const std::wstring& extension, std::wstring* out, bool strict) = 0;
    /// The name of the extension's persistent handler, ignored or not: its class identifier when it has no
    /// name, and "<not found>" when that class is not registered.
    virtual HRESULT GetHandlerDescription(const std::wstring& extension, std::wstring* out) = 0;
    /// "OK" or "Fail", as the suite's extension library judges the file's filter.
    virtual HRESULT TestFilter(const std::wstring& path, std::wstring* out) = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

/// Reads the extensions and filters to ignore from `config`, once; it may be an empty pointer. `out` is set
/// only on success.
FENNICK_API HRESULT CreateFilterMgr(std::shared_ptr<INTERNAL_IFC::IFilterMgr>* out,
                                    const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config);

} // namespace CONFIGLIB
