#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "runtime/Xml.h"

#include <fennick/OCRLangMap.h>

#include <algorithm>

namespace {

using EntryPtr = std::shared_ptr<CONFIGLIB::IOCRLangEntry>;

// A map names each of the OCR engine's languages and scripts, about 170 of them, in some 100 bytes each.
// Every entry costs a look into the training-data folder, so the map may hold a few thousand at most.
constexpr std::uint64_t kMaxMapFileSize = std::uint64_t{128} * 1024;

std::string ReadMapFile(const std::wstring& path)
{
    const UniqueHandle file = OpenFileHandle(path, GENERIC_READ, kShareReadWrite, OPEN_EXISTING);
    std::uint64_t size = 0;
    ThrowUnless(file && QueryFileSize(file.Get(), &size), CP_E_OPEN, L"Opening lang map file");
    ThrowIfTooLargeToRead(size, kMaxMapFileSize, L"OCR language map", path);
    // One byte more tells a file that grew meanwhile.
    std::string text;
    ThrowUnless(ReadUpTo(file.Get(), static_cast<DWORD>(kMaxMapFileSize + 1), &text), CP_E_OPEN,
                L"Opening lang map file");
    if (text.size() > kMaxMapFileSize) {
        // The size that the file has now, rather than how much of it was read.
        QueryFileSize(file.Get(), &size);
        ThrowIfTooLargeToRead(std::max<std::uint64_t>(size, text.size()), kMaxMapFileSize,
                              L"OCR language map", path);
    }
    return text;
}

class COCRLangMap final : public CONFIGLIB::IOCRLangMap {
public:
    HRESULT Load(const std::wstring& path)
    {
        const auto load = [&] {
            std::wstring folder;
            ThrowIfFailed(CONFIGLIB::GetOCRTrainingDataLocation(&folder), L"Getting training data folder");

            tinyxml2::XMLDocument document;
            ThrowUnless(ParseXml(ReadMapFile(path), document) == tinyxml2::XML_SUCCESS, CP_E_INVALID_DATA,
                        L"Parsing lang map file");
            const tinyxml2::XMLElement* map = document.FirstChildElement("tessdata");
            ThrowUnless(map, CP_E_INVALID_DATA, L"Finding initial tessdata entry");

            for (const tinyxml2::XMLElement& language : ChildElements(*map, "lang")) {
                m_entries.push_back(std::make_shared<COCRLangEntry>(language, folder));
            }
        };
        return CatchAndReport(load, {.to = ReportTo::MessageBoxAndLog, .task = L"Loading language data"});
    }

    HRESULT GetEntries(std::vector<EntryPtr>* out) override
    {
        *out = m_entries;
        return S_OK;
    }

    EntryPtr FindByCode(const std::wstring& code) override
    {
        const auto found = std::ranges::find(m_entries, code, &CONFIGLIB::IOCRLangEntry::GetCode);
        return found != m_entries.end() ? *found : nullptr;
    }

private:
    class COCRLangEntry final : public CONFIGLIB::IOCRLangEntry {
    public:
        COCRLangEntry(const tinyxml2::XMLElement& language, const std::wstring& trainingFolder)
            : m_code(AttributeText(language, "code")), m_description(AttributeText(language, "description")),
              m_file(AttributeText(language, "file")),
              m_installed(!m_file.empty() && PathExists(CombinePath(trainingFolder, m_file)))
        {}

        std::wstring GetCode() override { return m_code; }
        std::wstring GetDescription() override { return m_description; }
        std::wstring GetFile() override { return m_file; }
        bool IsInstalled() override { return m_installed; }

    private:
        std::wstring m_code;
        std::wstring m_description;
        std::wstring m_file;
        bool m_installed;
    };

    std::vector<EntryPtr> m_entries;
};

} // namespace

HRESULT CONFIGLIB::GetOCRTrainingDataLocation(std::wstring* out)
{
    return CatchAndReport([&] {
        ThrowIfFailed(GetAppRelativePath(L"ocr\\training_data\\", out), L"Getting tess training data path");
    });
}

HRESULT CONFIGLIB::LoadOCRLangMap(std::shared_ptr<IOCRLangMap>* out)
{
    return CatchAndReport([&] {
        std::wstring path;
        ThrowIfFailed(GetAppRelativePath(L"ocr\\ocrdata_lang.xml", &path), L"Getting tess lang map path");

        auto map = std::make_shared<COCRLangMap>();
        ThrowIfFailed(map->Load(path), L"Loading map file");
        *out = std::move(map);
    });
}
