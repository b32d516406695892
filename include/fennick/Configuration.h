#pragma once

// The suite's own configuration documents. Any thread may call any of these.

#include <fennick/ConfigData.h>
#include <fennick/Export.h>
#include <fennick/Managers.h>

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace CONFIGLIB {

// The master configuration says where the data folders are. An installed copy keeps it in the registry, a
// portable one in "master.xml" beside the library. After a failure, `out` is unchanged.

/// What the manager registry holds under GLOBALMGR_MASTERCONFIG.
class CMasterConfig final : public INTERNAL_IFC::IUnknownMgr {
public:
    explicit CMasterConfig(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config) : m_config(std::move(config))
    {}

    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> GetConfig() const { return m_config; }

private:
    const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> m_config;
};

FENNICK_API HRESULT CreateDefaultMasterConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out,
                                                     bool portable);

/// A new document: the stored one, with the defaults for missing items and for folders that are not absolute.
/// CP_S_DEFAULTS_USED when nothing was stored.
FENNICK_API HRESULT LoadMasterConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

/// The process's one document, reloaded when its store has changed. CP_E_REENTERED from inside its own load.
FENNICK_API HRESULT GetGlobalMasterConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

// The main configuration holds the user's options. Each call gives a new, unmodified document, and after a
// failure an empty one without a path.

/// The built-in defaults as they are, without a path.
FENNICK_API HRESULT CreateMainDefaultConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

/// The defaults as a load would leave them, with the options that migration adds.
FENNICK_API HRESULT LoadMainDefaultConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// The same; an empty pointer after a failure.
FENNICK_API std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> GetDefaultConfiguration();

/// The folder's "config_v9.xml", or else its "config.xml", over the defaults, with old options migrated. A
/// file that is missing or does not parse is replaced by the defaults. For one that cannot be read just now,
/// or has a wrong integrity marker, the defaults stand in without a path, so that saving them cannot harm it.
FENNICK_API HRESULT LoadMainConfigurationPath(const std::wstring& folder,
                                              std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// The same in the configuration folder.
FENNICK_API HRESULT LoadMainConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// The same from a text, without a path. CP_E_UNKNOWN_EXCEPTION for a text that does not load.
FENNICK_API HRESULT LoadMainConfigurationXML(const std::wstring& xml,
                                             std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

/// Another file of the configuration folder. One that is missing or does not parse gives an empty document
/// bound to it; one that cannot be read just now gives an empty document without a path.
FENNICK_API HRESULT LoadConfigurationFile(const std::wstring& fileName,
                                          std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// That for "index.xml", "history.xml" and "msg.xml".
FENNICK_API HRESULT LoadIndexAppConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
FENNICK_API HRESULT LoadHistoryConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
FENNICK_API HRESULT LoadMessageConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

} // namespace CONFIGLIB
