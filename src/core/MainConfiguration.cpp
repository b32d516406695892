// Loading the main configuration and the other files of the configuration folder.

#include "core/AppFolderMgr.h"
#include "core/MainDefaults.h"
#include "core/Migration.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "store/DataMgr.h"

#include <fennick/Configuration.h>

using Config = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;

namespace {

constexpr wchar_t kMainFile[] = L"config_v9.xml";
constexpr wchar_t kOldMainFile[] = L"config.xml";

constexpr wchar_t kCreatingDefaults[] = L"Creating default configuration";
constexpr wchar_t kCreatingDefaultsAgain[] = L"Creating default configuration (again)";
constexpr wchar_t kCheckingDefaults[] = L"Checking main config defaults";

// The frame of every loader: `load` returns the document, and the caller is never left without one.
template <typename Load>
HRESULT HandOut(Config* out, const Load& load,
                const std::source_location& frame = std::source_location::current())
{
    const HRESULT hr = CatchAndReport([&] { *out = load(); }, {}, frame);
    if (FAILED(hr)) {
        out->reset();
        CatchAndReport([&] { *out = std::make_shared<CDataMgr>(); }, {}, frame);
    }
    return hr;
}

Config MakeDefaults(const wchar_t* step)
{
    Config config;
    ThrowIfFailed(CONFIGLIB::CreateMainDefaultConfiguration(&config), step);
    return config;
}

std::wstring GetConfigFolder()
{
    std::wstring folder;
    ThrowIfFailed(g_AppFolderMgr.GetConfigLocation(&folder), L"Getting main configuration path");
    return folder;
}

void LogLoadFailure(HRESULT hr, const std::wstring& path)
{
    LogUserError(hr,
                 L"Configuration file could not be loaded, using default instead. Failed to load: " + path);
}

CDataMgr& Document(const Config& config)
{
    return dynamic_cast<CDataMgr&>(*config);
}

// May replace the document by defaults. Where it was loaded, they take its place: the file keeps the user's
// settings for someone to look at until a save, which keeps its bytes first.
HRESULT CheckMainConfigDefaults(Config* config)
{
    return CatchAndReport([&] {
        MigrateOldOptions(*config);
        if (!HasIntegrityMarker(**config)) {
            LogUserError(CP_E_CORRUPT, L"Configuration corrupt, resetting to defaults.");
            Config defaults = MakeDefaults(kCreatingDefaults);
            if (auto* loaded = dynamic_cast<CDataMgr*>(config->get())) {
                Document(defaults).TakePlaceOf(*loaded, CDataMgr::Unloaded::Damaged);
            }
            *config = std::move(defaults);
        }
    });
}

Config Checked(Config config)
{
    ThrowIfFailed(CheckMainConfigDefaults(&config), kCheckingDefaults);
    config->ClearModified();
    return config;
}

// False when another program has written the file since we looked at it: its settings must not be
// overwritten. A failed save is logged, and the document still has its file to save to.
bool SaveUnlessOvertaken(const Config& config, const std::wstring& path, const FileState& seen)
{
    return Document(config).SaveToFileUnlessChanged(path, seen) != S_FALSE;
}

// Empty when it was overtaken.
Config TryToLoadMainFile(const std::wstring& folder)
{
    const std::wstring path = CombinePath(folder, kMainFile);
    const bool isCurrent = QueryLastWriteTime(path) != 0 || !PathIsMissing(path);
    const std::wstring source = isCurrent ? path : CombinePath(folder, kOldMainFile);
    const FileState none;
    if (!isCurrent && PathIsMissing(source)) {
        Config defaults = MakeDefaults(kCreatingDefaultsAgain);
        Document(defaults).BindInPlaceOf(path, CDataMgr::Unloaded::Unread, none);
        return SaveUnlessOvertaken(defaults, path, none) ? defaults : nullptr;
    }

    Config config = MakeDefaults(kCreatingDefaults);
    const HRESULT hr = config->LoadFile(source);
    if (SUCCEEDED(hr)) {
        if (isCurrent) {
            return config;
        }
        if (!Document(config).IsStandIn()) {
            return SaveUnlessOvertaken(config, path, none) ? config : nullptr;
        }
        // An old file whose content the load did not take in is not hidden by a new one.
        Config defaults = MakeDefaults(kCreatingDefaults);
        Document(defaults).TakePlaceOf(Document(config), CDataMgr::Unloaded::Damaged, path);
        return defaults;
    }

    LogLoadFailure(hr, source);
    // The defaults stand in for the file. One whose content did not load they replace at once, as far as
    // its bytes can be kept; one that could not be read may well hold good settings.
    Config defaults = MakeDefaults(IsBadContent(hr) ? kCreatingDefaultsAgain : kCreatingDefaults);
    Document(defaults).TakePlaceOf(
        Document(config), IsBadContent(hr) ? CDataMgr::Unloaded::Damaged : CDataMgr::Unloaded::Unread, path);
    if (!IsBadContent(hr)) {
        return defaults;
    }
    return SaveUnlessOvertaken(defaults, path, isCurrent ? Document(config).FileSeen() : none) ? defaults
                                                                                               : nullptr;
}

} // namespace

HRESULT CONFIGLIB::CreateMainDefaultConfiguration(Config* out)
{
    return HandOut(out, [] {
        Config config = std::make_shared<CDataMgr>();
        // Half the defaults, without the integrity marker, would otherwise be saved as the user's settings.
        ThrowIfFailed(BuildMainDefaultConfiguration(config), L"Building default configuration");
        return config;
    });
}

HRESULT CONFIGLIB::LoadMainDefaultConfiguration(Config* out)
{
    return HandOut(out, [] { return Checked(MakeDefaults(kCheckingDefaults)); });
}

Config CONFIGLIB::GetDefaultConfiguration()
{
    Config config;
    return SUCCEEDED(LoadMainDefaultConfiguration(&config)) ? config : nullptr;
}

HRESULT CONFIGLIB::LoadMainConfigurationPath(const std::wstring& folder, Config* out)
{
    return HandOut(out, [&] {
        constexpr int kAttempts = 3;
        Config config;
        for (int attempt = 0; !config && attempt < kAttempts; ++attempt) {
            config = TryToLoadMainFile(folder);
        }
        if (!config) {
            // Another program keeps writing the file: what it holds now was never read.
            const std::wstring path = CombinePath(folder, kMainFile);
            config = MakeDefaults(kCreatingDefaults);
            Document(config).BindInPlaceOf(path, CDataMgr::Unloaded::Unread, QueryFileState(path));
        }
        return Checked(config);
    });
}

HRESULT CONFIGLIB::LoadMainConfiguration(Config* out)
{
    return HandOut(out, [] {
        Config config;
        ThrowIfFailed(LoadMainConfigurationPath(GetConfigFolder(), &config), L"Loading main configuration");
        return config;
    });
}

HRESULT CONFIGLIB::LoadMainConfigurationXML(const std::wstring& xml, Config* out)
{
    return HandOut(out, [&] {
        try {
            Config config = MakeDefaults(kCreatingDefaults);
            ThrowIfFailed(config->LoadXmlW(xml), L"Loading config xml");
            return Checked(config);
        } catch (const CCP_Exception&) {
            // Callers know this function's failures as CP_E_UNKNOWN_EXCEPTION, whatever the step.
            struct UnexpectedError {};
            throw UnexpectedError();
        }
    });
}

HRESULT CONFIGLIB::LoadConfigurationFile(const std::wstring& fileName, Config* out)
{
    return HandOut(out, [&] {
        auto config = std::make_shared<CDataMgr>();
        // A file that did not load is stood in for: the caller's next save keeps its bytes first.
        if (const HRESULT hr = config->LoadFileFromFolder(GetConfigFolder(), fileName); FAILED(hr)) {
            LogLoadFailure(hr, config->GetPath());
            config->Clear();
        }
        return config;
    });
}

HRESULT CONFIGLIB::LoadIndexAppConfiguration(Config* out)
{
    return LoadConfigurationFile(L"index.xml", out);
}

HRESULT CONFIGLIB::LoadHistoryConfiguration(Config* out)
{
    return LoadConfigurationFile(L"history.xml", out);
}

HRESULT CONFIGLIB::LoadMessageConfiguration(Config* out)
{
    return LoadConfigurationFile(L"msg.xml", out);
}
