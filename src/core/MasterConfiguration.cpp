#include "core/FolderNames.h"
#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Paths.h"
#include "runtime/ScopeExit.h"
#include "store/DataMgr.h"

#include <fennick/Configuration.h>

#include <optional>

using CONFIGLIB::CMasterConfig;
using INTERNAL_IFC::IConfigDataMgr;
using Config = std::shared_ptr<IConfigDataMgr>;

namespace {

constexpr wchar_t kMasterFile[] = L"master.xml";
constexpr wchar_t kMasterSubKey[] = L"Core";
constexpr wchar_t kMasterValue[] = L"Folders";

// Each lies under the installation folder of a portable copy, or the application-data folder of an installed
// one.
constexpr std::pair<const wchar_t*, const wchar_t*> kDefaultFolders[] = {
    {kLogFolderItem, L"\\logs\\"},
    {kConfigFolderItem, L"\\config\\"},
    {kFavouritesFolderItem, L"\\Favorites\\"},
    {kIndexFolderItem, L"\\Index\\"},
    {kIndexLogFolderItem, L"\\IndexLog\\"},
    {kCrashReportFolderItem, L"\\CrashReports\\"},
    {kCacheFolderItem, L"\\Cache\\"},
    {kDefaultDataItem, L""},
};

// Guarded by g_ConfigLibLock, so only the thread that set it can find it set.
bool g_MasterConfigLoading = false;

std::wstring GetMasterBaseFolderMacro(bool portable)
{
    return portable ? kInstallFolderMacro : kApplicationDataMacro;
}

// Starts as a network path, or holds a drive path or a macro anywhere.
bool LooksAbsolute(std::wstring_view value)
{
    const auto isNameAfter = [&](std::size_t at, std::wstring_view lead) {
        const std::size_t next = at + lead.size();
        return value.substr(at).starts_with(lead) && next < value.size() &&
               (value[next] == L'_' || IsCharAlphaNumericW(value[next]));
    };
    for (std::size_t at = 0; at < value.size(); ++at) {
        const wchar_t c = value[at];
        const bool isLetter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if ((isLetter && value.substr(at + 1).starts_with(L":\\")) || isNameAfter(at, L"$(")) {
            return true;
        }
    }
    return isNameAfter(0, LR"(\\)");
}

// A stored master configuration is told from an empty one by this item.
bool IsStored(IConfigDataMgr& config)
{
    return config.ItemExists(kFoldersSection, kConfigFolderItem);
}

void CopyMissingItems(const Config& target, const Config& source)
{
    std::vector<std::wstring> sections;
    std::vector<std::wstring> items;
    ConfigItemList missing;
    source->GetSectionNames(sections);
    for (const std::wstring& section : sections) {
        source->GetItemNames(section, items);
        for (const std::wstring& item : items) {
            if (!target->ItemExists(section, item)) {
                missing.emplace_back(section, item);
            }
        }
    }
    source->CopyItemsTo(missing, target.get());
}

HRESULT ApplyMasterConfigDefaults(const Config& config)
{
    Config defaults;
    const HRESULT hr = CONFIGLIB::CreateDefaultMasterConfiguration(&defaults, CONFIGLIB::IsPortableInstall());
    if (FAILED(hr)) {
        return hr;
    }
    CopyMissingItems(config, defaults);

    std::vector<std::wstring> items;
    defaults->GetItemNames(kFoldersSection, items);
    for (const std::wstring& item : items) {
        if (!LooksAbsolute(config->GetString(kFoldersSection, item, L""))) {
            config->SetString(kFoldersSection, item, defaults->GetString(kFoldersSection, item, L""));
        }
    }
    return S_OK;
}

HRESULT LoadMasterConfigFile(const std::wstring& folder, std::shared_ptr<CDataMgr>* out)
{
    return CatchAndReport([&] {
        auto config = std::make_shared<CDataMgr>();
        ThrowIfFailed(config->LoadFileFromFolder(folder, kMasterFile), L"Loading master config file");
        const bool wasStored = IsStored(*config);
        ThrowIfFailed(ApplyMasterConfigDefaults(config), L"Applying defaults");
        *out = std::move(config);
        return wasStored ? S_OK : CP_S_DEFAULTS_USED;
    });
}

// False when the document is of no more use, as after a failed reload has emptied it. A good one brings back
// the stored values that the first load had to repair.
bool BringUpToDate(const Config& config)
{
    return IsStored(*config) &&
           (!config->HasChangedOnDisk() ||
            (SUCCEEDED(config->Reload()) && SUCCEEDED(ApplyMasterConfigDefaults(config))));
}

} // namespace

HRESULT CONFIGLIB::CreateDefaultMasterConfiguration(Config* out, bool portable)
{
    return CatchAndReport([&] {
        const std::wstring base = GetMasterBaseFolderMacro(portable);
        auto config = std::make_shared<CDataMgr>();
        for (const auto& [item, tail] : kDefaultFolders) {
            config->SetString(kFoldersSection, item, base + tail);
        }
        config->SetString(kFoldersSection, kTempFolderItem, WithTrailingBackslash(kTempFolderMacro));
        config->SetPath(CombinePath(base, kMasterFile));
        *out = std::move(config);
    });
}

HRESULT CONFIGLIB::LoadMasterConfiguration(Config* out)
{
    return CatchAndReport([&] {
        const bool installed = !IsPortableInstall();
        const std::wstring key = CombinePath(GetAppRegistryRoot(), kMasterSubKey);
        auto config = std::make_shared<CDataMgr>();
        if (installed) {
            config->LoadFromRegistry(key, kMasterValue);
        }

        HRESULT hr = S_OK;
        if (IsStored(*config)) {
            ThrowIfFailed(ApplyMasterConfigDefaults(config), L"Applying defaults");
        } else {
            std::wstring folder;
            ThrowIfFailed(GetAppPath(&folder), L"Getting path");
            std::shared_ptr<CDataMgr> fromFile;
            hr = ThrowIfFailed(LoadMasterConfigFile(folder, &fromFile), L"Loading regkey config file");
            if (installed) {
                // A value that holds no folders is of no use, but it is kept before it is replaced, and one
                // that could not be read is not replaced. Failing that, the next run reads the file again.
                fromFile->TakePlaceOf(*config, CDataMgr::Unloaded::Damaged);
                fromFile->SaveToRegistry(key, kMasterValue);
            }
            config = std::move(fromFile);
        }
        *out = std::move(config);
        return hr;
    });
}

HRESULT CONFIGLIB::GetGlobalMasterConfiguration(Config* out)
{
    return CatchAndReport([&] {
        CQXCritSecLock lock(&g_ConfigLibLock);
        // A line logged during the load makes the application log ask for its folder, which leads back here.
        if (g_MasterConfigLoading) {
            return CP_E_REENTERED;
        }

        // For the same reason, a thread inside the cached document may be waiting for our lock. So the
        // document's lock is taken first.
        const auto entry = FindGlobalMgr<CMasterConfig>(GLOBALMGR_MASTERCONFIG);
        const auto cached = std::dynamic_pointer_cast<CDataMgr>(entry ? entry->GetConfig() : nullptr);
        std::optional<CQXCritSecLock> documentLock;
        if (cached) {
            lock.Unlock();
            documentLock.emplace(cached->GetLock());
            lock.Lock();
        }

        g_MasterConfigLoading = true;
        const ScopeExit done([] { g_MasterConfigLoading = false; });
        if (cached && BringUpToDate(cached)) {
            *out = cached;
            return S_OK;
        }

        Config config;
        const HRESULT hr = ThrowIfFailed(LoadMasterConfiguration(&config), L"Loading user config file");
        if (const auto registry = g_GlobalMgr.Get()) {
            registry->SetMgr(GLOBALMGR_MASTERCONFIG, std::make_shared<CMasterConfig>(config));
        }
        *out = std::move(config);
        return hr;
    });
}
