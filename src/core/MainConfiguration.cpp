// Loading the main configuration and the other files of the configuration folder.

#include "core/AppFolderMgr.h"
#include "core/MainDefaults.h"
#include "core/Migration.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "store/DamagedCopies.h"
#include "store/DataMgr.h"

#include <fennick/Configuration.h>

using Config = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;

namespace {

constexpr wchar_t kMainFile[] = L"config_v9.xml";
constexpr wchar_t kOldMainFile[] = L"config.xml";

constexpr wchar_t kCreatingDefaults[] = L"Creating default configuration";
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

// May replace the document by defaults that have no path, which leaves the file for someone to look at.
HRESULT CheckMainConfigDefaults(Config* config)
{
    return CatchAndReport([&] {
        MigrateOldOptions(*config);
        if (!HasIntegrityMarker(**config)) {
            LogUserError(CP_E_CORRUPT, L"Configuration corrupt, resetting to defaults.");
            *config = MakeDefaults(kCreatingDefaults);
        }
    });
}

Config Checked(Config config)
{
    ThrowIfFailed(CheckMainConfigDefaults(&config), kCheckingDefaults);
    config->ClearModified();
    return config;
}

Config StandingInFor(const std::wstring& path, CDataMgr::Unloaded why, std::uint64_t writeTimeSeen,
                     const std::wstring& source)
{
    Config config = MakeDefaults(kCreatingDefaults);
    dynamic_cast<CDataMgr&>(*config).BindAsStandIn(path, why, writeTimeSeen, source);
    return config;
}

// False when another program has written the file since we looked at it: its settings must not be
// overwritten.
bool SaveUnlessOvertaken(const Config& config, const std::wstring& path, std::uint64_t writeTimeSeen)
{
    // A failed save is logged, and the document is good all the same.
    return dynamic_cast<CDataMgr&>(*config).SaveToFileUnlessChanged(path, writeTimeSeen) != S_FALSE;
}

// Empty when it was overtaken.
Config TryToLoadMainFile(const std::wstring& folder)
{
    const std::wstring path = CombinePath(folder, kMainFile);
    const std::uint64_t writeTime = QueryLastWriteTime(path);
    const bool isCurrent = writeTime != 0 || !PathIsMissing(path);
    const std::wstring source = isCurrent ? path : CombinePath(folder, kOldMainFile);

    if (isCurrent || !PathIsMissing(source)) {
        Config config = MakeDefaults(kCreatingDefaults);
        const HRESULT hr = config->LoadFile(source);
        if (SUCCEEDED(hr)) {
            return isCurrent || SaveUnlessOvertaken(config, path, writeTime) ? config : nullptr;
        }
        LogLoadFailure(hr, source);
        // The defaults replace a file only once its bytes are kept. Until then they stand in for it, and
        // for an old file that did not load, whose settings a new file would hide.
        const bool isKept = isCurrent && IsBadContent(hr) && KeepDamagedFile(path, writeTime);
        if (!isKept && (isCurrent || !IsBadContent(hr))) {
            return StandingInFor(path,
                                 IsBadContent(hr) ? CDataMgr::Unloaded::Damaged : CDataMgr::Unloaded::Unread,
                                 writeTime, source);
        }
    }

    Config defaults = MakeDefaults(L"Creating default configuration (again)");
    return SaveUnlessOvertaken(defaults, path, writeTime) ? defaults : nullptr;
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
        return Checked(config ? config : MakeDefaults(kCreatingDefaults));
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
        const std::wstring folder = GetConfigFolder();
        const std::uint64_t writeTime = QueryLastWriteTime(CombinePath(folder, fileName));
        auto config = std::make_shared<CDataMgr>();
        const HRESULT hr = config->LoadFileFromFolder(folder, fileName);
        if (FAILED(hr)) {
            const std::wstring path = config->GetPath();
            LogLoadFailure(hr, path);
            // The caller's next save replaces a damaged file once its bytes are kept, and never one that
            // could not be read, nor one written since.
            if (!IsBadContent(hr)) {
                config->BindAsStandIn(path, CDataMgr::Unloaded::Unread, writeTime);
            } else if (!KeepDamagedFile(path, writeTime) || QueryLastWriteTime(path) != writeTime) {
                config->BindAsStandIn(path, CDataMgr::Unloaded::Damaged, writeTime);
            }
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
