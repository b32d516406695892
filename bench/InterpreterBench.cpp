#include "Goals.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <fennick/ConfigLib.h>
#include <fennick/OCRLangMap.h>

namespace {

constexpr int kIgnoredTypes = 20000;
constexpr wchar_t kHandler[] = L"{7A5C6C1B-0000-4000-8000-000000000001}";

// Each extension has a filter of its own behind one handler, as many a document type does: `count` of them.
void RegisterFilters(int count)
{
    static int registered = [] {
        RedirectRegistry(HKEY_CLASSES_ROOT);
        SetRegistryText(HKEY_CLASSES_ROOT,
                        std::wstring(L"CLSID\\") + kHandler +
                            L"\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}",
                        nullptr, L"{7A5C6C1B-0000-4000-8000-000000000002}");
        return 0;
    }();
    const auto key = [](int i) { return L".doc" + std::to_wstring(i); };
    for (; registered < count; ++registered) {
        SetRegistryText(HKEY_CLASSES_ROOT, key(registered) + L"\\PersistentHandler", nullptr, kHandler);
    }
    for (; registered > count; --registered) {
        Require(RegDeleteTreeW(HKEY_CLASSES_ROOT, key(registered - 1).c_str()) == ERROR_SUCCESS,
                "removing a filter");
    }
}

// With `Registered` filters and `Ignored` extensions in the user's list, none of them registered.
template <int Registered, int Ignored>
void UpdateRegFileTypes(benchmark::State& state)
{
    RegisterFilters(Registered);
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

// The few filters show what ignoring costs; the many, as a crowded machine registers, that it stays so.
const TimeRatio kIgnoring({"UpdateRegFileTypes, 2,000 filters, 20,000 ignored types",
                           UpdateRegFileTypes<2000, kIgnoredTypes>},
                          {"the same without ignored types", UpdateRegFileTypes<2000, 0>}, 1.1);
const TimeRatio kIgnoringAmongMany(
    {"UpdateRegFileTypes, 20,000 filters, 20,000 ignored types", UpdateRegFileTypes<20000, kIgnoredTypes>},
    {"the same, 20,000 filters, no ignored types", UpdateRegFileTypes<20000, 0>}, 1.1);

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
