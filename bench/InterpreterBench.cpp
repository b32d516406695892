#include "Goals.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <fennick/ConfigLib.h>

namespace {

constexpr int kRegisteredTypes = 2000;
constexpr int kIgnoredTypes = 20000;

// Each extension has a filter of its own behind one handler, as many a document type does.
void RegisterFilters()
{
    static const bool registered = [] {
        RedirectRegistry(HKEY_CLASSES_ROOT);
        const std::wstring handler = L"{7A5C6C1B-0000-4000-8000-000000000001}";
        SetRegistryText(HKEY_CLASSES_ROOT,
                        L"CLSID\\" + handler +
                            L"\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}",
                        nullptr, L"{7A5C6C1B-0000-4000-8000-000000000002}");
        for (int i = 0; i < kRegisteredTypes; ++i) {
            SetRegistryText(HKEY_CLASSES_ROOT, L".doc" + std::to_wstring(i) + L"\\PersistentHandler", nullptr,
                            handler);
        }
        return true;
    }();
    Require(registered, "registering filters");
}

// With `ignored` extensions in the user's list, none of them registered.
template <int Ignored>
void UpdateRegFileTypes(benchmark::State& state)
{
    RegisterFilters();
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    CONFIGLIB::CreateBlankConfigDataMgr(&config);
    std::vector<std::wstring> ignored;
    ignored.reserve(Ignored);
    for (int i = 0; i < Ignored; ++i) {
        ignored.push_back(L"ignored" + std::to_wstring(i));
    }
    config->SetStringList(L"IgnoreIFilterExt", ignored);
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterListMgr> manager;
    CONFIGLIB::CreateConfigInterpreterListMgr(&manager);
    for ([[maybe_unused]] const auto iteration : state) {
        Require(manager->UpdateRegFileTypes(config, /*force=*/true) == S_OK, "updating the file types");
    }
}

const TimeRatio kIgnoring({"UpdateRegFileTypes, 2,000 filters, 20,000 ignored types",
                           UpdateRegFileTypes<kIgnoredTypes>},
                          {"the same without ignored types", UpdateRegFileTypes<0>}, 1.1);

} // namespace
