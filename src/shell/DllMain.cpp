#include "core/Startup.h"
#include "runtime/Errors.h"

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

} // namespace

// Shutting down is left to the host's call of CONFIGLIB::CleanUp and to the module-wide destructors.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        CatchAndReport([&] {
            InitConfigLibModule(module);
            LoadLanguage();
        });
    }
    return TRUE;
}
