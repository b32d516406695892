#include "Goals.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>
#include <fennick/FilenamePresets.h>

namespace {

// The largest catalogue that is read, of as many presets as it can hold: every element is one.
void WriteLargestCatalogue()
{
    constexpr std::size_t kLargestCatalogue = std::size_t{256} * 1024;
    std::wstring folder;
    Require(CONFIGLIB::GetPresetsLocation(&folder) == S_OK, "finding the catalogue");
    const std::string start = "<filenamepreset>";
    const std::string end = "</filenamepreset>";
    std::string catalogue = start;
    while (catalogue.size() + end.size() + 4 <= kLargestCatalogue) {
        catalogue += "<p/>";
    }
    WriteBytes(folder + L"file_preset.xml", catalogue + end);
}

void LoadCatalogue()
{
    std::shared_ptr<INTERNAL_IFC::IFilenamePresetMgr> presets;
    Require(CONFIGLIB::CreateFilenamePresetMgr(nullptr, &presets) == S_OK, "loading the catalogue");
}

const Moment kLargestCatalogueTime("CreateFilenamePresetMgr, largest catalogue of tiny presets",
                                   MillisecondsAfter<WriteLargestCatalogue, LoadCatalogue>);
const Figure kLargestCatalogueMemory("CreateFilenamePresetMgr, largest catalogue, peak heap", "MB", 100,
                                     PeakMegabytesAfter<WriteLargestCatalogue, LoadCatalogue>);

} // namespace
