/*
 * Finds out which file extensions have an IFilter by following the registry from extension to
 * persistent handler to filter class. Both listing methods pass their extensions through
 * AppendFiltered, which asks GetFilterCLSID about each one and keeps those with a non-empty
 * answer. Fixed handler lists and the user's two ignore lists remove candidates along the way. The
 * ignore lists are filled by LoadSettings, which CreateFilterMgr runs before handing out the
 * object. Testing a real file is separate and goes through a COM object created on first use.
 */
#include "interpreters/ExternalIFilterMgr.h"
#include "interpreters/LibraryMgr.h"
#include "runtime/Errors.h"
#include "runtime/Registry.h"
#include "runtime/SipHash.h"
#include "runtime/Text.h"

#include <fennick/FilterMgr.h>

#include <comdef.h>
#include <wrl/client.h>

#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <iterator>
#include <optional>

using Microsoft::WRL::ComPtr;

namespace {

// A persistent handler in this list counts as having no filter, in strict mode or not. The
// comparison ignores case, so the mixed spelling of the entries does not matter.
constexpr const wchar_t* kHandlersWithoutFilter[] = {
    L"{098f2470-bae0-11cd-b579-08002b30bfeb}",
    L"{5e941d80-bf96-11cd-b579-08002b30bfeb}",
    L"{00021401-0000-0000-C000-000000000046}",
};

// Excluded in addition when the caller asks for strict; KeepFilteredExts does not.
constexpr const wchar_t* kHandlersWithoutFilterWhenStrict[] = {
    L"{7E9D8D44-6926-426F-AA2B-217A819A5CCE}",
    L"{eec97550-47a9-11cf-b952-00aa0051fe20}",
    L"{5645C8C1-E277-11CF-8FDA-00AA00A14F93}",
};

// Under a persistent handler's class key; the identifier is that of the IFilter interface.
constexpr wchar_t kFilterSubKey[] = L"\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}";
constexpr wchar_t kHandlerSubKey[] = L"\\PersistentHandler";

// 200 bytes, where a class identifier in braces needs 38 characters, or 76 bytes, plus a
// terminator.
constexpr std::size_t kMaxValueBytes = 100 * sizeof(wchar_t);

// The user's lists, which may be long: every extension of the system is looked up in them.
class NoCaseSet {
public:
    void Assign(const std::vector<std::wstring>& texts)
    {
        // A new list replaces the old one, including entries put in through Add.
        m_folded.clear();
        for (const std::wstring& text : texts) {
            Add(text);
        }
    }
    void Add(const std::wstring& text) { m_folded.insert(FoldCase(text)); }
    bool Contains(const std::wstring& text) const { return m_folded.contains(FoldCase(text)); }

private:
    // Holds folded text only. Add and Contains must fold in the same way, or entries would no
    // longer be found; spellings that differ only in case become one entry.
    boost::unordered_flat_set<std::wstring, KeyedHash> m_folded;
};

// A linear scan, suited to the short fixed arrays above; the user's longer lists use NoCaseSet.
bool ContainsNoCase(const auto& list, const std::wstring& text)
{
    return std::ranges::any_of(list, [&](const auto& item) { return EqualsNoCase(item, text); });
}

std::wstring ClassKey(const std::wstring& clsid)
{
    return L"CLSID\\" + clsid;
}

std::wstring ReadRegDefaultValue(HKEY key, const std::wstring& fallback)
{
    RegistryValue value;
    // The null name selects the key's default value. A value that is missing or cannot be read
    // gives the fallback, as does one that is not text.
    if (QueryRegistryValue(key, nullptr, kMaxValueBytes, &value) != ERROR_SUCCESS) {
        return fallback;
    }
    std::wstring text = value.AsText().value_or(fallback);
    // Registry text may include its terminator or more after it. Left in, that would spoil
    // comparisons and the key paths built from this text.
    CutAtNul(text);
    return text;
}

// The default value of a key of the classes root; nothing when the key does not open. Callers rely on the
// fallback "-1" counting as a filter.
std::optional<std::wstring> ReadClassesRoot(const std::wstring& path, const std::wstring& fallback = L"-1")
{
    UniqueKey key;
    if (OpenRegistryKey(HKEY_CLASSES_ROOT, path, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return ReadRegDefaultValue(key.Get(), fallback);
}

std::vector<std::wstring> ListRegisteredExtensions()
{
    UniqueKey root;
    ThrowUnless(OpenRegistryKey(HKEY_CLASSES_ROOT, L"", KEY_READ, &root) == ERROR_SUCCESS, E_FAIL,
                L"Opening root key");

    std::vector<std::wstring> extensions;
    wchar_t name[MAX_PATH]{};
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExW overwrites this with the length of the name found, so it is set back to
        // the full buffer size on each pass. Key names have at most 255 characters and fit.
        DWORD length = MAX_PATH;
        // The normal end of the keys arrives as an error code too, so any failure ends the list
        // and what was gathered so far is returned.
        if (RegEnumKeyExW(root.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            return extensions;
        }
        // ".txt" has length 4 and is stored as the 3 characters "txt"; a lone "." is skipped.
        if (length >= 2 && name[0] == L'.') {
            extensions.emplace_back(name + 1, length - 1);
        }
    }
}

class CFilterMgr final : public INTERNAL_IFC::IFilterMgr {
public:
    HRESULT LoadSettings(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config)
    {
        return CatchAndReport([&] {
            // Without a configuration the user's lists stay empty and only the built-in extension
            // below is ignored.
            if (config) {
                std::vector<std::wstring> list;
                config->GetStringList(L"IgnoreIFilterList", list);
                m_ignoredFilters.Assign(list);
                config->GetStringList(L"IgnoreIFilterExt", list);
                m_ignoredExtensions.Assign(list);
            }
            // Added after Assign, which would otherwise clear it away.
            m_ignoredExtensions.Add(L"acrobatsecuritysettings");
        });
    }

    HRESULT KeepFilteredExts(std::vector<std::wstring>* extensions) override
    {
        return CatchAndReport([&] {
            // Collected apart because the input is still being read. The caller's list is replaced
            // only once the scan has succeeded, and its order is kept.
            std::vector<std::wstring> kept;
            AppendFiltered(*extensions, /*strict=*/false, kept);
            *extensions = std::move(kept);
        });
    }

    HRESULT ListFilteredExts(std::vector<std::wstring>* out, bool strict) override
    {
        return CatchAndReport([&] {
            // Appends to the caller's list; entries already in it stay and are sorted together
            // with the new ones.
            AppendFiltered(ListRegisteredExtensions(), strict, *out);
            std::ranges::sort(*out, LessNoCase);
        });
    }

    // An extension without a usable filter is a success that leaves the output untouched, so
    // callers should pass an empty string and test it afterwards.
    HRESULT GetFilterCLSID(const std::wstring& extension, std::wstring* out, bool strict) override
    {
        const auto lookUp = [&] {
            if (!extension.empty() && m_ignoredExtensions.Contains(extension)) {
                return;
            }
            std::wstring handler;
            ThrowIfFailed(GetPersistentHandler(extension, &handler), L"Getting handler CLSID");
            if (handler.empty() || ContainsNoCase(kHandlersWithoutFilter, handler) ||
                (strict && ContainsNoCase(kHandlersWithoutFilterWhenStrict, handler))) {
                return;
            }
            ThrowIfFailed(GetFilterFromHandler(handler, out), L"Getting filter CLSID");
        };
        // Failures go unreported but are still returned. A listing calls this for every registered
        // extension, and one broken entry should not fill the log.
        return CatchAndReport(lookUp, {.to = ReportTo::Nowhere});
    }

    HRESULT GetHandlerDescription(const std::wstring& extension, std::wstring* out) override
    {
        return CatchAndReport([&] {
            std::wstring handler;
            ThrowIfFailed(GetPersistentHandler(extension, &handler), L"Getting handler CLSID");
            // The handler's own identifier is the fallback, so a class key without a description
            // shows the identifier, while a missing key or handler gives "<not found>".
            const auto description =
                handler.empty() ? std::nullopt : ReadClassesRoot(ClassKey(handler), handler);
            *out = description.value_or(L"<not found>");
        });
    }

    HRESULT TestFilter(const std::wstring& path, std::wstring* out) override
    {
        return CatchAndReport([&] {
            // The tester is created once and kept. If creation fails the pointer stays null, and
            // the next call tries again.
            if (!m_tester) {
                ComPtr<IUnknown> object;
                ThrowIfFailed(
                    g_LibraryMgr.CreateFromLibrary(L"addenda.dll", L"Addenda.ExternalIFilterMgr", &object),
                    L"Loading ExternalIFilterMgr");
                ThrowIfFailed(object->QueryInterface(IID_IExternalIFilterMgr,
                                                     reinterpret_cast<void**>(m_tester.GetAddressOf())),
                              L"Querying for IFilterMgr ifc");
            }

            VARIANT_BOOL works = VARIANT_FALSE;
            // The temporary string lives until the call returns. A failing call throws and leaves
            // the output alone; "Fail" means the call itself succeeded but the filter did not
            // work.
            const HRESULT hr =
                ThrowIfFailed(m_tester->TestFilter(_bstr_t(path.c_str()), &works), L"Testing filter");
            *out = works != VARIANT_FALSE ? L"OK" : L"Fail";
            return hr;
        });
    }

private:
    // The handler is registered with the extension itself, or else with the class of its ProgID.
    static HRESULT GetPersistentHandler(const std::wstring& extension, std::wstring* out)
    {
        const auto lookUp = [&] {
            auto handler = ReadClassesRoot(L"." + extension + kHandlerSubKey);
            // The detour is taken only if the handler key does not open; an opened key without a
            // default value already yields "-1". For "txt" it reads .txt for the ProgID, then that
            // ProgID's CLSID key, then PersistentHandler under the class.
            if (!handler) {
                const auto progId = ReadClassesRoot(L"." + extension);
                const auto clsid = progId ? ReadClassesRoot(*progId + L"\\CLSID") : std::nullopt;
                handler = clsid ? ReadClassesRoot(ClassKey(*clsid) + kHandlerSubKey) : std::nullopt;
            }
            *out = handler.value_or(L"");
        };
        return CatchAndReport(lookUp, {.to = ReportTo::Nowhere});
    }

    HRESULT GetFilterFromHandler(const std::wstring& handler, std::wstring* out) const
    {
        return CatchAndReport([&] {
            // A missing key gives an empty text, meaning no filter. A key without a default value
            // gives "-1", which is not empty and so counts as one.
            const std::wstring filter = ReadClassesRoot(ClassKey(handler) + kFilterSubKey).value_or(L"");
            *out = m_ignoredFilters.Contains(filter) ? L"" : filter;
        });
    }

    void AppendFiltered(const std::vector<std::wstring>& extensions, bool strict,
                        std::vector<std::wstring>& out)
    {
        std::ranges::copy_if(extensions, std::back_inserter(out), [&](const std::wstring& extension) {
            // Must be fresh for each extension: GetFilterCLSID leaves it untouched when there is
            // no filter, and a leftover value would wrongly keep the next extension.
            std::wstring filter;
            return SUCCEEDED(GetFilterCLSID(extension, &filter, strict)) && !filter.empty();
        });
    }

    NoCaseSet m_ignoredExtensions;
    NoCaseSet m_ignoredFilters;
    ComPtr<IExternalIFilterMgr> m_tester;
};

} // namespace

// The configuration may be null. The output is set only when the settings have loaded, so after a
// failure the caller's pointer is unchanged.
HRESULT CONFIGLIB::CreateFilterMgr(std::shared_ptr<INTERNAL_IFC::IFilterMgr>* out,
                                   const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config)
{
    auto manager = std::make_shared<CFilterMgr>();
    const HRESULT hr = manager->LoadSettings(config);
    if (SUCCEEDED(hr)) {
        *out = std::move(manager);
    }
    return hr;
}
