#pragma once

// The library starts itself when it is loaded. These reach what it made then, and shut it down.

#include <fennick/Export.h>
#include <fennick/Features.h>
#include <fennick/Language.h>
#include <fennick/Managers.h>
#include <fennick/NumberFormat.h>

#include <memory>

namespace CONFIGLIB {

/// The manager registry, never empty: after CleanUp this starts a new set of managers, with no language
/// loaded. Either output may be null.
FENNICK_API std::shared_ptr<INTERNAL_IFC::IGlobalMgr>
GetGlobalMgr(std::shared_ptr<RES::ILanguageMgr>* languageMgr,
             std::shared_ptr<FEATURE::IFeatureMgr>* featureMgr);

/// Deletes the process's temporary folders, and lets go of the language and the registered managers. The
/// other exports stay safe to call: they then log nothing, and those that need a manager fail or do nothing.
FENNICK_API void CleanUp();

FENNICK_API std::shared_ptr<CNumberFormatStruct> GetNumberFormatW();

} // namespace CONFIGLIB
