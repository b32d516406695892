// The XML form of a configuration document; docs/formats.md describes it. Other programs read the same files,
// so what is written here must not change by a byte.

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Text.h"
#include "runtime/Xml.h"
#include "store/Base64.h"
#include "store/DataMgr.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

using tinyxml2::XMLElement;

namespace {

// The values of an item's "t" attribute. Without one, the content is binary data in base64.
constexpr char kPlainText = '3';
constexpr char kBase64OfUtf8 = '2';
constexpr char kBase64OfUtf16 = '1';

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Whether the text can stand as it is and come back the same: the parser drops one of blanks only.
bool IsPlain(std::string_view utf8)
{
    const auto isSpecial = [](unsigned char c) {
        return c < ' ' || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
    };
    return std::ranges::none_of(utf8, isSpecial) && utf8.find_first_not_of(' ') != utf8.npos;
}

// Not so half a character or half a surrogate pair, which a file's name may well hold.
bool FitsUtf8(const CData& data)
{
    return IsWholeUtf16(data.GetText()) && data.Bytes().size() % sizeof(wchar_t) == 0;
}

// By the parser's rules, and given the "N" that a leading digit gets.
bool CanBeTag(std::wstring_view name)
{
    const auto isAllowed = [](wchar_t c) {
        return c >= 0x80 || IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L':' ||
               c == L'_' || c == L'.' || c == L'-';
    };
    return !name.empty() && name.front() != L'.' && name.front() != L'-' &&
           std::ranges::all_of(name, isAllowed) && IsWholeUtf16(name);
}

// `utf8` is a buffer that one item lends to the next.
void WriteConfigXmlItem(std::string& xml, const CData& data, std::string& utf8)
{
    const std::wstring_view name = data.Name();
    xml += '<';
    const std::size_t tagStart = xml.size();
    if (!name.empty() && IsDigit(name.front())) {
        xml += 'N';
    }
    AppendUtf8(xml, name);
    const std::size_t tagLength = xml.size() - tagStart;

    if (data.IsNumber()) {
        xml.append(" n=\"").append(UInt64ToHexA(static_cast<std::uint64_t>(data.value))).append("\"/>");
        return;
    }
    if (data.isString && FitsUtf8(data)) {
        utf8.clear();
        AppendUtf8(utf8, data.GetText());
        const bool plain = IsPlain(utf8);
        xml.append(" t=\"").append(1, plain ? kPlainText : kBase64OfUtf8).append("\">");
        if (!plain) {
            utf8 = BytesToBase64(utf8.data(), static_cast<int>(utf8.size()));
        }
    } else {
        if (data.isString) {
            xml.append(" t=\"").append(1, kBase64OfUtf16).append("\"");
        }
        xml += '>';
        const auto bytes = data.Bytes();
        utf8 = BytesToBase64(bytes.data(), static_cast<int>(bytes.size()));
    }
    xml.append(utf8).append("</").append(xml, tagStart, tagLength).append(">");
}

// A text that has to grow into its size spends more time being moved than being written.
std::size_t EstimateXmlSize(const auto& sections)
{
    constexpr std::size_t kTypicalElementSize = 64;
    std::size_t elements = 1 + sections.size();
    for (const auto& [section, items] : sections) {
        elements += items.size();
    }
    return elements * kTypicalElementSize;
}

// As strtoull does, without its locale: 0 when nothing is readable, the largest value when too much is.
std::int64_t ParseHex(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }

    std::uint64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value, 16).ec ==
        std::errc::result_out_of_range) {
        return static_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max());
    }
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

// The readers convert every name and text in one buffer, which spares an allocation each time.
const std::wstring& Widen(std::string_view utf8, std::wstring& buffer)
{
    buffer.clear();
    AppendWide(buffer, utf8);
    return buffer;
}

const std::wstring& ReadItemName(const XMLElement& item, std::wstring& buffer)
{
    const char* tag = item.Name();
    return Widen(tag[0] == 'N' && IsDigit(tag[1]) ? tag + 1 : tag, buffer);
}

CData MakeText(std::wstring_view name, std::wstring_view text)
{
    CData data(name, text.size() * sizeof(wchar_t));
    data.SetText(text);
    return data;
}

// Nothing for base64 that does not decode. The item is then skipped, so that it does not cost the others.
std::optional<CData> ReadItemV2(const XMLElement& item, std::wstring_view name, std::wstring& buffer)
{
    if (const char* number = item.Attribute("n")) {
        std::optional<CData> data(std::in_place, name);
        data->SetNumber(ParseHex(number));
        return data;
    }
    const std::string_view kind = AttributeUtf8(item, "t");
    if (kind.starts_with(kPlainText)) {
        return MakeText(name, Widen(ContentUtf8(&item), buffer));
    }

    const auto bytes = Base64ToBytes(ContentUtf8(&item));
    if (!bytes) {
        return std::nullopt;
    }
    if (kind.starts_with(kBase64OfUtf8)) {
        return MakeText(name, Widen({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, buffer));
    }
    std::optional<CData> data(std::in_place, name, bytes->size());
    data->SetBytes(*bytes, kind.starts_with(kBase64OfUtf16));
    return data;
}

// So that a section can take all its items at once.
std::size_t CountChildElements(const XMLElement& parent, const char* name = nullptr)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const XMLElement& child : ChildElements(parent, name)) {
        ++count;
    }
    return count;
}

std::wstring WidenAnsi(std::string_view name)
{
    std::wstring wide;
    ThrowIfFailed(MultiByteToWide(CP_ACP, name.data(), static_cast<int>(name.size()), &wide),
                  L"Converting name");
    return wide;
}

template <typename Integer>
Integer ReadLittleEndian(const CT_BYTELIST& bytes)
{
    Integer value = 0;
    std::memcpy(&value, bytes.data(), sizeof(value));
    return value;
}

// Version 1 has no types: four or eight bytes that are not marked as text are a number.
void SetFromV1(CData& data, const CT_BYTELIST& bytes, bool isText)
{
    if (!isText && bytes.size() == sizeof(std::int32_t)) {
        data.SetNumber(ReadLittleEndian<std::int32_t>(bytes));
    } else if (!isText && bytes.size() == sizeof(std::int64_t)) {
        data.SetNumber(ReadLittleEndian<std::int64_t>(bytes));
    } else {
        data.SetBytes(bytes, isText);
    }
}

} // namespace

bool IsBadContent(HRESULT hr)
{
    return hr == CP_E_INVALID_DATA || hr == CP_E_MISSING;
}

std::string CDataMgr::GetXml()
{
    const CQXCritSecLock lock(&m_lock);
    std::string xml;
    xml.reserve(EstimateXmlSize(m_sections));
    xml += R"(<cfg ver="2">)";
    std::string buffer;
    for (const auto& [section, items] : m_sections) {
        xml += "<section";
        AppendAttribute(xml, "name", section);
        xml += '>';
        for (const CData& data : items) {
            WriteConfigXmlItem(xml, data, buffer);
        }
        xml += "</section>";
    }
    xml += "</cfg>";
    return xml;
}

void CDataMgr::ThrowIfNamesCannotBeRead() const
{
    for (const auto& [section, items] : m_sections) {
        const auto bad =
            std::ranges::find_if_not(items, [](const CData& item) { return CanBeTag(item.Name()); });
        if (bad != items.end()) {
            ThrowUserError(CP_E_SAVE, L"Config not saved, as an item's name cannot be an XML tag: " +
                                          section + L"." + std::wstring(bad->Name()));
        }
        if (section.find(L'\0') != std::wstring::npos) {
            ThrowUserError(CP_E_SAVE, L"Config not saved, as a section's name holds a NUL: " + section);
        }
        if (!IsWholeUtf16(section)) {
            ThrowUserError(CP_E_SAVE,
                           L"Config not saved, as a section's name holds half a character: " + section);
        }
    }
}

HRESULT CDataMgr::LoadXml(const std::string& xml)
{
    return CatchAndReport([&] {
        if (xml.empty()) {
            return;
        }
        tinyxml2::XMLDocument document;
        ThrowUnless(ParseXml(xml, document) == tinyxml2::XML_SUCCESS, CP_E_INVALID_DATA,
                    L"Parsing config xml");
        ThrowIfFailed(LoadXmlElement(document.RootElement()), L"Loading xml document");
    });
}

// A text that does not load changes nothing: a document emptied by it would wipe its file at the next save.
HRESULT CDataMgr::ReplaceXmlW(const std::wstring& xml)
{
    const CQXCritSecLock lock(&m_lock);
    Sections before = std::move(m_sections);
    m_sections.Clear();
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = LoadXmlW(xml);
    } catch (...) {
        m_sections = std::move(before);
        throw;
    }
    if (FAILED(hr)) {
        m_sections = std::move(before);
    }
    return hr;
}

HRESULT CDataMgr::LoadXmlElement(const XMLElement* root)
{
    return CatchAndReport([&] {
        const std::string_view name = root ? root->Name() : "";
        if (!root || (name != "cfg" && name != "configuration")) {
            ThrowStepError(CP_E_MISSING, L"Reading cfg element");
        }

        const CQXCritSecLock lock(&m_lock);
        const bool isV2 = ParseDecimal(AttributeUtf8(*root, "ver")) == 2;
        const HRESULT hr = isV2 ? LoadXmlV2(*root) : LoadXmlV1(*root);
        // What a read reserved and did not fill goes back, however the read ended: a read that stopped may
        // have left it in any section.
        m_sections.ShrinkToFit(FAILED(hr));
        ThrowIfFailed(hr, isV2 ? L"Loading v2 config" : L"Loading v1 config");
        ClearModified();
    });
}

HRESULT CDataMgr::LoadXmlV2(const XMLElement& root)
{
    return CatchAndReport([&] {
        std::wstring name;
        std::wstring buffer;
        // A text read over a document mostly names the sections that it holds already.
        m_sections.Reserve(std::max(m_sections.size(), CountChildElements(root, "section")));
        for (const XMLElement& section : ChildElements(root, "section")) {
            const char* sectionName = section.Attribute("name");
            if (!sectionName) {
                continue;
            }
            Section* items = nullptr; // A section comes into being with its first item.
            for (const XMLElement& item : ChildElements(section)) {
                if (auto data = ReadItemV2(item, ReadItemName(item, name), buffer)) {
                    items = items ? items : &SectionToRead(Widen(sectionName, buffer), section, nullptr);
                    items->Put(std::move(*data));
                }
            }
            // The room for items that were repeats or did not read.
            if (items) {
                items->ShrinkToFit();
            }
        }
    });
}

HRESULT CDataMgr::LoadXmlV1(const XMLElement& root)
{
    return CatchAndReport([&] {
        for (const XMLElement& section : ChildElements(root, "section")) {
            const char* sectionName = section.Attribute("name");
            if (!sectionName) {
                continue;
            }
            Section* items = nullptr;
            for (const XMLElement& item : ChildElements(section, "item")) {
                const char* itemName = item.Attribute("name");
                if (const auto bytes = itemName ? Base64ToBytes(ContentUtf8(&item)) : nullptr) {
                    items = items ? items : &SectionToRead(WidenAnsi(sectionName), section, "item");
                    SetFromV1(items->FindOrAdd(WidenAnsi(itemName)), *bytes,
                              AttributeUtf8(item, "tchar").starts_with('1'));
                }
            }
            if (items) {
                items->ShrinkToFit();
            }
        }
    });
}

CDataMgr::Section& CDataMgr::SectionToRead(const std::wstring& name, const XMLElement& element,
                                           const char* itemTag)
{
    Section& items = m_sections.FindOrAdd(name);
    items.Reserve(std::max(items.size(), CountChildElements(element, itemTag)));
    return items;
}
