// CLanguageMgr: reading a language document; docs/formats.md describes it.

#include "language/LanguageMgr.h"
#include "language/RegexCompiler.h"
#include "language/StringPtrList.h"
#include "language/TextMarkup.h"
#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Text.h"
#include "runtime/Xml.h"
#include "stream/FileStream.h"

#include <algorithm>

using tinyxml2::XMLElement;

namespace {

// Turns a language document into dialogs, menus, string tables and expressions. LoadFromFile reads
// the text and LoadXml parses it before taking the lock; under the lock LoadTranslation sends each
// known element to its loader, and their entries all go through LoadResEntries. Resources and
// texts are shared by pointer and made on first mention, so a copy or reference may come before
// what it names. An exception ends the load and leaves what was stored so far.
constexpr int kFirstResId = 1;
constexpr int kLastResId = 99998;

// The definition of a dialog or menu adds to what it has already, but to this many of its entries only.
constexpr int kEntriesKeptByDefinition = 200;

int IdOf(const XMLElement& element)
{
    return ParseDecimal(AttributeUtf8(element, "id"));
}

} // namespace

HRESULT CLanguageMgr::LoadFromFile(const std::wstring& path)
{
    return CatchAndReport([&] {
        {
            const CQXCritSecLock lock(&m_lock);
            // Set before the file is opened, so GetFileName names the last file tried, even one
            // that failed.
            m_path = path;
        }
        std::shared_ptr<INTERNAL_IFC::IFileStream> file;
        ThrowIfFailed(OpenFileStreamForRead(path, /*resolveShortcut=*/TRUE, &file), L"Opening xml file");
        // The main configuration may name any file, and this is read while the process's loader waits.
        std::string xml;
        ThrowIfFailed(ReadStreamWithin(file.get(), kMaxConfigFileSize, L"language file", path, xml),
                      L"Reading Xml file");
        ThrowIfFailed(LoadXml(xml), L"Loading language xml");
    });
}

HRESULT CLanguageMgr::LoadXml(const std::string& xml)
{
    return CatchAndReport([&] {
        tinyxml2::XMLDocument document;
        const bool parsed = ParseXml(xml, document) == tinyxml2::XML_SUCCESS;
        const XMLElement* root = parsed ? document.FirstChildElement("translation") : nullptr;

        // One step for all readers. The lock lies inside the frame, so that a failure is reported without it.
        const HRESULT loaded = CatchAndReport([&] {
            const CQXCritSecLock lock(&m_lock);
            // This happens for an unusable document too, which leaves the manager unloaded. String
            // tables and expressions stay until their id is defined again.
            m_resources.clear();
            m_regexBudget = CRegexBudget();
            if (root) {
                LoadTranslation(*root);
            }
        });

        // After a parse failure the root is null as well, so parsing has to be checked first to
        // give the right error.
        ThrowUnless(parsed, CP_E_INVALID_DATA, L"Parsing language xml");
        ThrowUnless(root, CP_E_MISSING, L"Loading trans element");
        ThrowIfFailed(loaded, L"Loading string resource");
    });
}

void CLanguageMgr::LoadTranslation(const XMLElement& root)
{
    m_helpLanguage = AttributeText(root, "helplang");

    for (const XMLElement& element : ChildElements(root)) {
        const std::string_view name = element.Name();
        if (name == "dialog") {
            LoadDialog(element);
        } else if (name == "menu") {
            LoadMenu(element);
        } else if (name == "string") {
            LoadStringTable(element);
        }
    }
}

// The caption is stored where TranslateDialog looks for it, and maxgrow where GetResourceExtra
// reads. For a dialog with a copyid LoadMenu gives null, and both attributes are ignored.
void CLanguageMgr::LoadDialog(const XMLElement& element)
{
    // A dialog is a menu with two more attributes.
    if (CResData* dialog = LoadMenu(element)) {
        if (const char* caption = element.Attribute("caption")) {
            SetResText(dialog->GetStrings(), CResData::kCaptionIndex, caption);
        }
        if (const char* maxGrow = element.Attribute("maxgrow")) {
            SetResText(dialog->GetExtras(), CResData::kMaxGrowIndex, maxGrow);
        }
    }
}

CLanguageMgr::CResData* CLanguageMgr::LoadMenu(const XMLElement& element)
{
    if (const char* copyId = element.Attribute("copyid")) {
        // With id 5 and copyid 7, both ids hold one resource, so entries added to 7 later show
        // under 5. An id already in the map keeps the resource it has.
        m_resources.try_emplace(IdOf(element), GetOrCreateResData(ParseDecimal(copyId)));
        return nullptr;
    }
    const auto resource = GetOrCreateResData(IdOf(element));
    resource->GetStrings().CutTo(kEntriesKeptByDefinition);
    LoadResEntries(resource->GetStrings(), element);
    return resource.get();
}

void CLanguageMgr::LoadStringTable(const XMLElement& element)
{
    // FindTable looks up the absolute value, so a negative key would never be found.
    if (const int id = IdOf(element); id >= 0) {
        auto table = std::make_shared<CStringPtrList>();
        LoadResEntries(*table, element);
        // The new table replaces an earlier one whole, where a menu would add to it. A failure
        // while reading the entries leaves the earlier one in place.
        m_tables[id] = std::move(table);
    }
}

void CLanguageMgr::LoadResEntries(CStringPtrList& list, const XMLElement& element)
{
    for (const XMLElement& entry : ChildElements(element, "res")) {
        const int index = IdOf(entry);
        if (index < kFirstResId || index > kLastResId) {
            continue;
        }
        if (const char* text = entry.Attribute("text")) {
            SetResText(list, index, text);
        } else if (const char* reference = entry.Attribute("refid")) {
            SetResRef(list, index, reference);
        } else if (const char* pattern = entry.Attribute("regex")) {
            CompileResRegex(index, pattern, AttributeUtf8(entry, "case"));
            SetResText(list, index, pattern);
        }
    }
}

void CLanguageMgr::SetResText(CStringPtrList& list, int index, std::string_view utf8)
{
    // Into the existing text, so that the entries that already refer to this one see it too.
    if (const auto text = list.GetOrCreate(index)) {
        DecodeText(utf8, *text);
    }
}

void CLanguageMgr::SetResRef(CStringPtrList& list, int index, std::string_view reference)
{
    if (const auto target = ParseTextReference(reference)) {
        const auto& [resourceId, targetIndex] = *target;
        CStringPtrList& source = resourceId ? GetOrCreateResData(*resourceId)->GetStrings() : list;
        // Both entries now share one text. If entry 7 refers to 12 and 12 is read later,
        // SetResText fills the shared text and 7 shows it too.
        list.Set(index, source.GetOrCreate(targetIndex));
    }
}

// Expressions are kept by entry id alone, whatever dialog, menu or table holds them, so of two
// with the same id the last one read wins. A refused pattern throws, which ends the whole load.
void CLanguageMgr::CompileResRegex(int index, std::string_view utf8, std::string_view caseAttribute)
{
    std::wstring pattern;
    AppendWide(pattern, utf8);
    m_regexes.insert_or_assign(index, CompileRegex(pattern, caseAttribute.starts_with('1'), &m_regexBudget));
}

std::shared_ptr<CLanguageMgr::CResData> CLanguageMgr::GetOrCreateResData(int id)
{
    auto resource = FindResData(id);
    if (!resource) {
        resource = std::make_shared<CResData>();
        m_resources.try_emplace(id, resource);
    }
    return resource;
}
