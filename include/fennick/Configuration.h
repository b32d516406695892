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

/// The folder's "config_v9.xml", or else its "config.xml", over the defaults, with old options migrated. The
/// document is bound to "config_v9.xml" however the load went. A file that is missing or does not parse is
/// replaced by the defaults, once the bytes of one that does not parse are kept beside it. Where the file
/// could not be read, or its content was not taken in (too large, nothing before its first NUL, a wrong
/// integrity marker), the defaults stand in for it as LoadFile says: nothing is written until a save, which
/// keeps a damaged file first and never replaces one that could not be read. For a "config.xml" that was not
/// taken in, no "config_v9.xml" is written until a save; only a new load of the main configuration reads
/// "config.xml" again, never a Reload.
FENNICK_API HRESULT LoadMainConfigurationPath(const std::wstring& folder,
                                              std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// The same in the configuration folder.
FENNICK_API HRESULT LoadMainConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// The same from a text, without a path. CP_E_UNKNOWN_EXCEPTION for a text that does not load.
FENNICK_API HRESULT LoadMainConfigurationXML(const std::wstring& xml,
                                             std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

/// Another file of the configuration folder, in a document bound to it. One that is missing, or that this
/// does not take in, gives an empty document; of the latter, the document stands in for it as LoadFile says.
FENNICK_API HRESULT LoadConfigurationFile(const std::wstring& fileName,
                                          std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
/// That for "index.xml", "history.xml" and "msg.xml".
FENNICK_API HRESULT LoadIndexAppConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
FENNICK_API HRESULT LoadHistoryConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);
FENNICK_API HRESULT LoadMessageConfiguration(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

} // namespace CONFIGLIB
