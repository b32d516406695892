#include "Goals.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <fennick/ConfigLib.h>
#include <fennick/OCRLangMap.h>

namespace {

constexpr int kRegisteredTypes = 20000;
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

const TimeRatio kIgnoring({"UpdateRegFileTypes, 20,000 filters, 20,000 ignored types",
                           UpdateRegFileTypes<kIgnoredTypes>},
                          {"the same without ignored types", UpdateRegFileTypes<0>}, 1.1);

// The largest map that is read, of as many languages as it can hold, each naming a training file of its own
// that is missing: each is looked for.
void WriteLargestLanguageMap()
{
    constexpr std::size_t kLargestMap = std::size_t{128} * 1024;
    std::wstring folder;
    Require(CONFIGLIB::GetOCRTrainingDataLocation(&folder) == S_OK, "finding the training data");
    std::string map = "<tessdata>";
    const std::string end = "</tessdata>";
    for (int i = 0; map.size() + end.size() + 32 < kLargestMap; ++i) {
        map += "<lang file='" + std::to_string(i) + "'/>";
    }
    map.resize(kLargestMap - end.size(), ' ');
    WriteBytes(folder + L"..\\ocrdata_lang.xml", map + end);
}

void LoadLanguageMap()
{
    std::shared_ptr<CONFIGLIB::IOCRLangMap> map;
    Require(CONFIGLIB::LoadOCRLangMap(&map) == S_OK, "loading the map");
}

const Moment kLargestMapTime("LoadOCRLangMap, largest map, every file missing",
                             MillisecondsAfter<WriteLargestLanguageMap, LoadLanguageMap>);
const Figure kLargestMapMemory("LoadOCRLangMap, largest map, peak heap", "MB", 100,
                               PeakMegabytesAfter<WriteLargestLanguageMap, LoadLanguageMap>);

} // namespace
