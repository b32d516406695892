/*
 * Creates the library's shared managers, hands them out and takes them down again. InitGlobals
 * builds the set and publishes the registry last, and GetGlobalMgr builds it anew if the registry
 * is gone, for instance after CleanUp. Unloading the module runs CleanUp through a static object's
 * destructor.
 */
#include "core/Startup.h"

#include "core/AppFolderMgr.h"
#include "core/FeatureMgr.h"
#include "language/LanguageMgr.h"
#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/GlobalMgr.h"
#include "runtime/Globals.h"
#include "runtime/LogMgr.h"
#include "runtime/ThreadMgr.h"
#include "stream/TempFolderMgr.h"

#include <fennick/Startup.h>

using INTERNAL_IFC::IGlobalMgr;

namespace {

ModulePointer<FEATURE::IFeatureMgr> g_FeatureMgr;
ModulePointer<CNumberFormatStruct> g_NumberFormat;

// Cleaning up may log, and logging needs the module-wide objects of the headers above. This is destroyed
// before all of them, and leaves no log for a later destructor to write to.
const struct CleanUpAtUnload {
    // An exception leaving a destructor would end the process, so it is caught here. It is
    // reported nowhere, because CleanUp may already have released the log.
    ~CleanUpAtUnload() { CatchAndReport(CONFIGLIB::CleanUp, {ReportTo::Nowhere}); }
} g_CleanUpAtUnload;

std::shared_ptr<IGlobalMgr> InitGlobals()
{
    const auto logs = std::make_shared<CLogMgr>();
    // The log file is set before the manager is published, so users of the registry find it ready.
    logs->SetDefaultLog(CONFIGLIB::GetAppLogFile());
    const auto language = std::make_shared<CLanguageMgr>();

    const auto registry = std::make_shared<CGlobalMgr>();
    registry->SetMgr(GLOBALMGR_THREAD, std::make_shared<CThreadMgr>());
    registry->SetMgr(GLOBALMGR_LOG, logs);
    registry->SetMgr(GLOBALMGR_LANGUAGE, language);

    g_FeatureMgr.Replace(std::make_shared<CFeatureMgr>());
    g_NumberFormat.Replace(std::make_shared<CNumberFormatStruct>());
    g_LanguageMgr.Replace(language);
    // Last, so that whoever finds a registry finds the whole set.
    g_GlobalMgr.Replace(registry);
    return registry;
}

} // namespace

void InitConfigLibModule(HINSTANCE module)
{
    // Set first, so that the handle is in place while InitGlobals constructs the managers.
    g_ModuleInstance = module;
    InitGlobals();
}

std::shared_ptr<IGlobalMgr> CONFIGLIB::GetGlobalMgr(std::shared_ptr<RES::ILanguageMgr>* languageMgr,
                                                    std::shared_ptr<FEATURE::IFeatureMgr>* featureMgr)
{
    auto registry = g_GlobalMgr.Get();
    if (!registry) {
        registry = InitGlobals();
    }
    // Either output may be null if the caller does not want it. Both are read after a possible
    // InitGlobals, so they come from the new set.
    if (languageMgr) {
        *languageMgr = g_LanguageMgr.Get();
    }
    if (featureMgr) {
        *featureMgr = g_FeatureMgr.Get();
    }
    return registry;
}

void CONFIGLIB::CleanUp()
{
    CleanUpProcessTempFolders();
    // The global is emptied before the old manager is cleared, so new callers cannot pick it up
    // halfway. The registry below follows the same order.
    if (const auto language = std::dynamic_pointer_cast<CLanguageMgr>(g_LanguageMgr.Replace(nullptr))) {
        language->Clear();
    }
    if (const auto registry = std::dynamic_pointer_cast<CGlobalMgr>(g_GlobalMgr.Replace(nullptr))) {
        registry->ReleaseAll();
    }
}

std::shared_ptr<CNumberFormatStruct> CONFIGLIB::GetNumberFormatW()
{
    // CleanUp does not reset this object, so it outlasts the registry; before the first
    // InitGlobals there is none.
    return g_NumberFormat.Get();
}
