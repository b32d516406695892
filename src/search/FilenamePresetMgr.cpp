// The catalogue's file:
//
//   <filenamepreset>
//     <preset>
//       <id>docs</id> <dosexp>*.doc</dosexp> <attribs>-h</attribs> <langid>7</langid> <helpid>8</helpid>
//     </preset>
//   </filenamepreset>

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "runtime/Xml.h"
#include "search/Indexing.h"
#include "stream/FileStream.h"

#include <fennick/FilenamePresets.h>

#include <algorithm>

using INTERNAL_IFC::IConfigDataMgr;
using INTERNAL_IFC::IFilenamePreset;
using INTERNAL_IFC::IFilenamePresetMgr;
using tinyxml2::XMLElement;

namespace {

constexpr wchar_t kLoadingPreset[] = L"Loading preset";
// A catalogue holds a few dozen presets of about 150 bytes each: this is room for some 1,700 of them, and
// keeps what the parse and the presets take below 10 MB however the file is filled.
constexpr std::size_t kMaxPresetFileSize = std::size_t{256} * 1024;

// One preset, fixed once it is built. It keeps the ids of its name and help text and looks the
// strings up at each call, not when the catalogue is loaded.
class CFilenamePreset final : public IFilenamePreset {
public:
    CFilenamePreset(std::wstring id, std::wstring dosExp, std::wstring attribs, int nameId, int helpId)
        : m_id(std::move(id)), m_dosExp(std::move(dosExp)), m_attribs(std::move(attribs)), m_nameId(nameId),
          m_helpId(helpId)
    {}

    std::wstring GetName() override { return GetLanguageString(m_nameId); }
    std::wstring GetDosExp() override { return m_dosExp; }
    std::wstring GetAttribs() override { return m_attribs; }
    std::wstring GetId() override { return m_id; }
    std::wstring GetHelpText() override { return GetLanguageString(m_helpId); }

private:
    std::wstring m_id;
    std::wstring m_dosExp;
    std::wstring m_attribs;
    int m_nameId;
    int m_helpId;
};

// An absent child gives an empty text, as ContentText accepts null. For a text escaped twice, the
// file's "&amp;lt;" leaves the parser as "&lt;" and becomes "<" here.
std::wstring ReadPresetChildText(const XMLElement& preset, const char* name)
{
    std::wstring text = ContentText(preset.FirstChildElement(name));
    UnescapeXml(text); // Once more after the parser: a catalogue may escape its texts twice.
    return text;
}

// An absent child, or one that does not start with a number, gives 0, so a preset is never refused
// for its ids.
int ReadPresetChildNumber(const XMLElement& preset, const char* name)
{
    return ParseDecimal(ContentUtf8(preset.FirstChildElement(name)));
}

std::string ReadPresetFile(const std::wstring& path)
{
    std::shared_ptr<INTERNAL_IFC::IFileStream> file;
    ThrowIfFailed(OpenFileStreamForRead(path, /*resolveShortcut=*/TRUE, &file), L"Opening preset file");
    std::string xml;
    ThrowIfFailed(ReadStreamWithin(file.get(), kMaxPresetFileSize, L"preset file", path, xml),
                  L"Reading preset XML");
    return xml;
}

// Keeps the presets in the order of the file. Load is the one method that changes the list;
// lookups by id or index hand out shared pointers, so a preset that a caller holds outlives a
// reload.
class CFilenamePresetMgr final : public IFilenamePresetMgr {
public:
    int GetCount() override { return static_cast<int>(m_presets.size()); }

    std::shared_ptr<IFilenamePreset> FindById(const wchar_t* id) override
    {
        // The comparison is exact, including case, and the first of several presets with the same
        // id wins. `id` must not be null, because the view measures its length.
        const auto found = std::ranges::find(m_presets, std::wstring_view(id), &IFilenamePreset::GetId);
        return found != m_presets.end() ? *found : nullptr;
    }

    std::shared_ptr<IFilenamePreset> GetAt(int index) override { return ItemOrNull(m_presets, index); }

    HRESULT Load(const std::shared_ptr<IConfigDataMgr>& /*config*/) override
    {
        return CatchAndReport([&] {
            // Clearing first makes a second Load replace the list instead of adding to it. If the
            // load then fails, the old presets are gone and those read before the failure remain.
            m_presets.clear();
            std::wstring folder;
            ThrowIfFailed(CONFIGLIB::GetPresetsLocation(&folder), L"Getting presets location");
            // A missing file is no error: the list just stays empty.
            if (const std::wstring path = folder + L"file_preset.xml"; PathExists(path)) {
                LoadCatalogue(ReadPresetFile(path));
            }
        });
    }

    // There is nothing to write, since presets have no setters and the list comes only from the
    // file.
    HRESULT Save() override { return S_OK; }

private:
    void LoadCatalogue(const std::string& xml)
    {
        // The document may end with this method, because each preset holds copies of its texts.
        tinyxml2::XMLDocument document;
        ThrowUnless(ParseXml(xml, document) == tinyxml2::XML_SUCCESS, CP_E_INVALID_DATA,
                    L"Parsing filenames xml");
        // Both a document without this root and one that does not parse are refused as invalid
        // data, whereas a root without presets gives an empty list.
        const XMLElement* catalogue = document.FirstChildElement("filenamepreset");
        ThrowUnless(catalogue, CP_E_INVALID_DATA, kLoadingPreset);

        // From the first "preset" on, every element is one, whatever its name.
        for (const XMLElement* element = catalogue->FirstChildElement("preset"); element;
             element = element->NextSiblingElement()) {
            // The first preset that fails ends the load; those before it stay in the list.
            ThrowIfFailed(LoadPreset(*element), kLoadingPreset);
        }
    }

    HRESULT LoadPreset(const XMLElement& element)
    {
        return CatchAndReport([&] {
            m_presets.push_back(std::make_shared<CFilenamePreset>(
                ReadPresetChildText(element, "id"), ReadPresetChildText(element, "dosexp"),
                ReadPresetChildText(element, "attribs"), ReadPresetChildNumber(element, "langid"),
                ReadPresetChildNumber(element, "helpid")));
        });
    }

    std::vector<std::shared_ptr<IFilenamePreset>> m_presets;
};

} // namespace

HRESULT CONFIGLIB::CreateFilenamePresetMgr(const std::shared_ptr<IConfigDataMgr>& config,
                                           std::shared_ptr<IFilenamePresetMgr>* out)
{
    return CatchAndReport([&] {
        auto presets = std::make_shared<CFilenamePresetMgr>();
        // `out` is set only after this has passed, so a failed load leaves the caller's pointer as
        // it was.
        ThrowIfFailed(presets->Load(config), L"Loading file name expr mgr");
        *out = std::move(presets);
    });
}

HRESULT CONFIGLIB::GetPresetsLocation(std::wstring* out)
{
    // The presets lie in the same folder as the language files.
    return GetLangFileLocation(out);
}
