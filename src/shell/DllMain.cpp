#include "core/Startup.h"
#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/LogMgr.h"
#include "runtime/ThreadMgr.h"

#include <fennick/Configuration.h>
#include <fennick/Language.h>

#include <windows.h>

namespace {

// The loaders report their own failures, and the library works without a language.
void LoadLanguage()
{
    std::shared_ptr<RES::ILanguageMgr> language;
    CONFIGLIB::GetLanguageMgr(&language);
    if (language && language->IsLoaded()) {
        return;
    }
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    if (SUCCEEDED(CONFIGLIB::LoadMainConfiguration(&config))) {
        CONFIGLIB::LoadLanguageMgr(nullptr, config, L"lang-en.xml");
    }
}

// Lets go of the box of the calling thread's current log, unless another thread was given its context. It
// runs under the loader lock, and takes only the managers' own locks, whose holders never wait for another
// thread or the loader.
void ReleaseEndingThread() noexcept
{
    const auto threads = FindGlobalMgr<CThreadMgr>(GLOBALMGR_THREAD);
    if (!threads || !threads->FindThreadContext()) {
        return;
    }
    if (const auto logs = FindGlobalMgr<CLogMgr>(GLOBALMGR_LOG)) {
        logs->ForgetEndingThread(*threads);
    }
}

} // namespace

// Shutting down is left to the host's call of CONFIGLIB::CleanUp and to the module-wide destructors. A
// thread's end is seen here, for threads that were running before the library was loaded too, while the
// thread-local slot that holds its context still answers.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        CatchAndReport([&] {
            InitConfigLibModule(module);
            LoadLanguage();
        });
    } else if (reason == DLL_THREAD_DETACH) {
        ReleaseEndingThread();
    }
    return TRUE;
}
