#include "interpreters/InterpreterListMgr.h"

#include "interpreters/InterpreterList.h"
#include "interpreters/RegFileTypes.h"
#include "runtime/AppIdentity.h"
#include "runtime/CritSec.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "store/RegistryStream.h"
#include "stream/FileStream.h"

#include <fennick/FilterMgr.h>

#include <optional>

namespace {

using ConfigPtr = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;
using ListPtr = std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>;

constexpr wchar_t kOptionsSection[] = L"Options";
constexpr wchar_t kStoredListItem[] = L"Interpreters";
constexpr wchar_t kFiltersSection[] = L"Filters";
constexpr wchar_t kRegFileTypesItem[] = L"RegFileTypes";
constexpr wchar_t kIncludeTextFiltersItem[] = L"IncludeTextFilters";

// Guards the cache. Taken before a configuration's own lock.
CQXCritSec g_InterpreterListLock;
std::optional<std::wstring> g_RegFileTypesCache;

HRESULT ListPluginFiles(std::vector<std::wstring>* out)
{
    return CatchAndReport([&] {
        std::wstring folder;
        ThrowIfFailed(CONFIGLIB::GetAppPath(&folder), L"Retrieving app path");
        folder += L"\\plugin_cfg\\";

        FoundFiles files;
        FindFiles(folder + L"*.xml", &files);
        // Plug-ins that merely cannot be listed just now would be dropped from the user's list.
        ThrowLastErrorUnless(GetLastError() == ERROR_NO_MORE_FILES || MeansNotFound(GetLastError()),
                             L"Listing plug-in files");
        for (const auto& file : files) {
            out->push_back(folder + file->cFileName);
        }
    });
}

void AddPlugin(CConfigInterpreterList& list, const std::wstring& path)
{
    std::shared_ptr<INTERNAL_IFC::IFileStream> file;
    ThrowIfFailed(OpenFileStreamForRead(path, /*resolveShortcut=*/FALSE, &file),
                  L"Trying to open config file");
    std::uint64_t size = 0;
    ThrowIfFailed(GetStreamSize(file.get(), &size), L"Getting stream size");
    auto& stream = dynamic_cast<INTERNAL_IFC::IQXStream&>(*file);
    ThrowIfFailed(list.AddFromStream(&stream, static_cast<std::int64_t>(size)), L"Adding new config");
}

std::wstring GetRegFileTypes(const ConfigPtr& config)
{
    return config->GetString(kFiltersSection, kRegFileTypesItem, L"");
}

// Hands the stored list to `read`; S_OK when there is none. Nothing is written back, so a save that another
// thread makes meanwhile stands.
template <typename Read>
HRESULT ReadStoredList(const ConfigPtr& config, const Read& read)
{
    CRegistryStream stream(config, kOptionsSection, kStoredListItem);
    stream.Discard();
    return stream.GetSize() > 0 ? read(&stream) : S_OK;
}

class CConfigInterpreterListMgr final : public INTERNAL_IFC::IConfigInterpreterListMgr {
public:
    HRESULT UpdateRegFileTypes(const ConfigPtr& config, bool force) override
    {
        return CatchAndReport([&] {
            const CQXCritSecLock lock(&g_InterpreterListLock);
            if (force || !g_RegFileTypesCache) {
                g_RegFileTypesCache = ComputeRegFileTypes(config);
            }
            config->SetString(kFiltersSection, kRegFileTypesItem, *g_RegFileTypesCache);
        });
    }

    HRESULT CreateBlankList(ListPtr* out) override
    {
        *out = std::make_shared<CConfigInterpreterList>();
        return S_OK;
    }

    HRESULT LoadCurrentList(const ConfigPtr& config, ListPtr* out) override
    {
        return LoadCurrent(config, out, /*allRegFileTypes=*/true);
    }

    /// Without `allRegFileTypes`, the IFilter interpreters of "RegFileTypes" that the stored list does not
    /// name are left out.
    static HRESULT LoadCurrent(const ConfigPtr& config, ListPtr* out, bool allRegFileTypes)
    {
        return CatchAndReport([&] {
            std::shared_ptr<CConfigInterpreterList> list;
            ThrowIfFailed(BuildDefaultList(config, &list, allRegFileTypes),
                          L"Loading default config interpreter list");

            const HRESULT hr = ReadStoredList(config, [&](auto* stream) {
                if (allRegFileTypes) {
                    return list->OverrideFromStream(stream);
                }
                return list->OverrideFromStream(stream, [&](CConfigInterpreterList& stored) {
                    AddRegFileTypesReachedBy(*list, GetRegFileTypes(config), stored);
                });
            });
            // Ending too early is the only damage that fails a whole list. Any other failure, such as a lack
            // of memory, is no reason to give the user's list up.
            if (hr == CP_E_SHORT_READ) {
                config->SetString(kOptionsSection, kStoredListItem, L"");
                LogUserError(CP_E_INVALID_DATA,
                             L"Unable to load interpreter configuration from file. Using default list.");
                ThrowIfFailed(BuildDefaultList(config, &list, allRegFileTypes),
                              L"Loading default config interpreter list (again)");
            } else {
                ThrowIfFailed(hr, L"Overriding default config interpreter list");
            }
            *out = std::move(list);
        });
    }

    HRESULT LoadDefaultList(const ConfigPtr& config, ListPtr* out) override
    {
        std::shared_ptr<CConfigInterpreterList> list;
        const HRESULT hr = BuildDefaultList(config, &list, /*addRegFileTypes=*/true);
        if (SUCCEEDED(hr)) {
            *out = std::move(list);
        }
        return hr;
    }

    HRESULT UpdateList(const ConfigPtr& config, const ListPtr& list) override
    {
        return CatchAndReport([&] {
            ListPtr current;
            ThrowIfFailed(LoadCurrentList(config, &current), L"Loading current default");
            ThrowIfFailed(list->UpdateFrom(*current), L"Updating from default");
        });
    }

    HRESULT SaveList(const ConfigPtr& config, const ListPtr& list, bool /*writeNow*/) override
    {
        return CatchAndReport([&] {
            // The stream's destructor would store half a list after a failure, and hide a failure of its own.
            CRegistryStream stream(config, kOptionsSection, kStoredListItem);
            stream.Discard();
            ThrowIfFailed(list->SaveToStream(&stream), L"Saving config list to memory");
            stream.Store();
        });
    }

    static HRESULT LoadStoredList(const ConfigPtr& config, ListPtr* out)
    {
        return CatchAndReport([&] {
            auto list = std::make_shared<CConfigInterpreterList>();
            ThrowIfFailed(ReadStoredList(config, [&](auto* stream) { return list->LoadFromStream(stream); }),
                          L"Loading interpreter list from config");
            *out = std::move(list);
        });
    }

private:
    static HRESULT BuildDefaultList(const ConfigPtr& config, std::shared_ptr<CConfigInterpreterList>* out,
                                    bool addRegFileTypes)
    {
        return CatchAndReport([&] {
            std::vector<std::wstring> paths;
            ThrowIfFailed(ListPluginFiles(&paths), L"Getting list of config files");

            auto list = std::make_shared<CConfigInterpreterList>();
            for (const std::wstring& path : paths) {
                AddPlugin(*list, path);
            }
            if (addRegFileTypes) {
                AddRegFileTypes(*list, GetRegFileTypes(config));
            }
            *out = std::move(list);
        });
    }

    static std::wstring ComputeRegFileTypes(const ConfigPtr& config)
    {
        std::shared_ptr<INTERNAL_IFC::IFilterMgr> filters;
        ThrowIfFailed(CONFIGLIB::CreateFilterMgr(&filters, config), L"Loading IFilter settings");
        const bool strict = !config->GetBool(kFiltersSection, kIncludeTextFiltersItem, false);
        std::vector<std::wstring> extensions;
        ThrowIfFailed(filters->ListFilteredExts(&extensions, strict), L"Getting extension list");
        std::shared_ptr<CConfigInterpreterList> plugins;
        ThrowIfFailed(BuildDefaultList(config, &plugins, /*addRegFileTypes=*/false), L"Loading current list");

        std::vector<std::wstring> pieces;
        for (const std::wstring& extension : extensions) {
            if (!plugins->HasFileType(extension)) {
                pieces.push_back(kInactiveMark + extension);
            }
        }
        return JoinWithComma(pieces);
    }
};

} // namespace

HRESULT
CONFIGLIB::CreateConfigInterpreterListMgr(std::shared_ptr<INTERNAL_IFC::IConfigInterpreterListMgr>* out)
{
    *out = std::make_shared<CConfigInterpreterListMgr>();
    return S_OK;
}

HRESULT CONFIGLIB::LoadStoredConfigInterpreterList(const ConfigPtr& config, ListPtr* out)
{
    return CConfigInterpreterListMgr::LoadStoredList(config, out);
}

HRESULT CONFIGLIB::CreateBlankConfigInterpreterList(ListPtr* out)
{
    return CConfigInterpreterListMgr().CreateBlankList(out);
}

HRESULT CONFIGLIB::LoadCurrentConfigInterpreterList(const ConfigPtr& config, ListPtr* out)
{
    return CConfigInterpreterListMgr().LoadCurrentList(config, out);
}

HRESULT LoadContainerTypeList(const ConfigPtr& config, ListPtr* out)
{
    return CConfigInterpreterListMgr::LoadCurrent(config, out, /*allRegFileTypes=*/false);
}

HRESULT CONFIGLIB::UpdateConfigInterpreterList(const ConfigPtr& config, const ListPtr& list)
{
    return CConfigInterpreterListMgr().UpdateList(config, list);
}

HRESULT CONFIGLIB::SaveConfigInterpreterList(const ConfigPtr& config, const ListPtr& list, bool writeNow)
{
    return CConfigInterpreterListMgr().SaveList(config, list, writeNow);
}
