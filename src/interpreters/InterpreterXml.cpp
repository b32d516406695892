// The two XML forms of a description: full for plug-in definition files, compact for stored lists.

#include "interpreters/Interpreter.h"
#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Text.h"
#include "runtime/Xml.h"

#include <algorithm>
#include <variant>

struct CConfigInterpreter::Field {
    ConfigFields id;
    const char* longName;
    const char* shortName;
    std::variant<std::wstring CConfigInterpreter::*, bool CConfigInterpreter::*,
                 std::uint16_t CConfigInterpreter::*>
        member;
};

// In the order of the full form.
constinit const CConfigInterpreter::Field CConfigInterpreter::kFields[] = {
    {ConfigFields::DisplayName, "displayname", "dn", &CConfigInterpreter::m_displayName},
    {ConfigFields::UniqueName, "uniquename", "un", &CConfigInterpreter::m_uniqueName},
    {ConfigFields::ProgId, "progid", "pi", &CConfigInterpreter::m_progId},
    {ConfigFields::InterpreterType, "interpretertype", "it", &CConfigInterpreter::m_interpreterType},
    {ConfigFields::FileTypes, "filetypes", "ft", &CConfigInterpreter::m_fileTypes},
    {ConfigFields::FilePaths, "filepaths", "fp", &CConfigInterpreter::m_filePaths},
    {ConfigFields::NonRegLibrary, "nonreglibrary", "nrl", &CConfigInterpreter::m_nonRegLibrary},
    {ConfigFields::Setup, "setup", "su", &CConfigInterpreter::m_setup},
    {ConfigFields::Preview, "preview", "pv", &CConfigInterpreter::m_preview},
    {ConfigFields::Active, "active", "a", &CConfigInterpreter::m_active},
    {ConfigFields::SafeMode, "safemode", "sm", &CConfigInterpreter::m_safeMode},
    {ConfigFields::UseISFilter, "useisfilter", "isf", &CConfigInterpreter::m_useISFilter},
    {ConfigFields::AllowIFilter, "allowifilter", "aif", &CConfigInterpreter::m_allowIFilter},
    {ConfigFields::SearchBinary, "searchbinary", "sb", &CConfigInterpreter::m_searchBinary},
    {ConfigFields::Expensive, "expensive", "ex", &CConfigInterpreter::m_expensive},
    {ConfigFields::Version, "version", "vn", &CConfigInterpreter::m_version},
    {ConfigFields::ValidOptions, "validoptions", "vo", &CConfigInterpreter::m_validOptions},
};

namespace {

constexpr int kLargestNumber = 0xFFFE;

std::wstring FieldText(const tinyxml2::XMLElement* element, bool compact)
{
    return compact && element && element->Attribute("v") ? AttributeText(*element, "v")
                                                         : ContentText(element);
}

// Each finds the field's default in `value`.

void ReadValue(const std::wstring& text, std::wstring& value)
{
    value = text;
}

void ReadValue(const std::wstring& text, bool& value)
{
    value = value ? ToLower(text) != L"no" : ToLower(text) == L"yes";
}

void ReadValue(const std::wstring& text, std::uint16_t& value)
{
    if (const int number = ParseDecimal(text); number >= 0 && number <= kLargestNumber) {
        value = static_cast<std::uint16_t>(number);
    }
}

std::wstring ValueXml(std::wstring value)
{
    EscapeXml(value);
    return value;
}

std::wstring ValueXml(bool value)
{
    return value ? L"yes" : L"no";
}

std::wstring ValueXml(std::uint16_t value)
{
    return std::to_wstring(value);
}

void AppendAsAttribute(std::wstring& xml, const char* name, const std::wstring& value)
{
    xml += L"<";
    AppendWide(xml, name);
    xml += L" v=\"" + value + L"\"/>";
}

void AppendAsText(std::wstring& xml, const char* name, std::wstring value)
{
    // The parser drops a text of white space alone, unless some of it is a reference.
    if (!value.empty() && value.find_first_not_of(L" \t\n\v\f\r") == std::wstring::npos) {
        value.replace(0, 1, L"&#" + std::to_wstring(value.front()) + L";");
    }
    xml += L"<";
    AppendWide(xml, name);
    xml += L">" + value + L"</";
    AppendWide(xml, name);
    xml += L">";
}

} // namespace

const char* CConfigInterpreter::GetFieldName(ConfigFields field, bool compact)
{
    const Field* found = std::ranges::find(kFields, field, &Field::id);
    if (found == std::end(kFields)) {
        return "unknown";
    }
    return compact ? found->shortName : found->longName;
}

HRESULT CConfigInterpreter::LoadXml(const std::string& xml)
{
    return CatchAndReport([&] {
        tinyxml2::XMLDocument document;
        if (const int error = ParseXml(xml, document); error != tinyxml2::XML_SUCCESS) {
            ThrowUserError(CP_E_INVALID_DATA,
                           L"Loading interpreter xml config failed: " + std::to_wstring(error));
        }
        const tinyxml2::XMLElement* root = FindRoot(document);
        ThrowUnless(root, CP_E_INVALID_DATA, L"Looking for interpreter config xml");
        ReadFields(*root);
    });
}

std::shared_ptr<CConfigInterpreter> CConfigInterpreter::ReadQuietly(const std::string& xml,
                                                                    tinyxml2::XMLDocument& document)
{
    // An element has one of the two names only where the text holds it: spare the parser any other text.
    const std::string_view text = std::string_view(xml).substr(0, xml.find('\0'));
    if (text.find("ic") == std::string_view::npos &&
        text.find("InterpreterConfig") == std::string_view::npos) {
        return nullptr;
    }
    const tinyxml2::XMLElement* root =
        ParseXml(xml, document) == tinyxml2::XML_SUCCESS ? FindRoot(document) : nullptr;
    if (!root) {
        return nullptr;
    }
    auto interpreter = std::make_shared<CConfigInterpreter>();
    interpreter->ReadFields(*root);
    return interpreter;
}

const tinyxml2::XMLElement* CConfigInterpreter::FindRoot(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* fullRoot = document.FirstChildElement("InterpreterConfig");
    return fullRoot ? fullRoot : document.FirstChildElement("ic");
}

void CConfigInterpreter::ReadFields(const tinyxml2::XMLElement& root)
{
    const bool compact = std::string_view(root.Name()) == "ic";
    CConfigInterpreter loaded;
    for (const Field& field : kFields) {
        const std::wstring text = FieldText(root.FirstChildElement(GetFieldName(field.id, compact)), compact);
        std::visit([&](auto member) { ReadValue(text, loaded.*member); }, field.member);
    }
    loaded.m_uniqueName = ToLower(loaded.m_uniqueName);
    loaded.m_fileTypes = ToLower(loaded.m_fileTypes);
    *this = std::move(loaded);
}

std::wstring CConfigInterpreter::GetXml(bool compact)
{
    const auto valueOf = [this](const Field& field) {
        return std::visit([this](auto member) { return ValueXml(this->*member); }, field.member);
    };

    if (!compact) {
        std::wstring xml =
            LR"(<?xml version="1.0"?><InterpreterConfig xmlns="urn:veltrane:interpreter-config">)";
        for (const Field& field : kFields) {
            AppendAsText(xml, field.longName, valueOf(field));
        }
        return xml + L"</InterpreterConfig>";
    }

    // The compact form has the preview kind and the setup text last, and the setup text only if there is one.
    std::wstring xml = L"<ic>";
    for (const Field& field : kFields) {
        if (field.id != ConfigFields::Preview && field.id != ConfigFields::Setup) {
            AppendAsAttribute(xml, field.shortName, valueOf(field));
        }
    }
    AppendAsAttribute(xml, GetFieldName(ConfigFields::Preview, compact), ValueXml(m_preview));
    if (!m_setup.empty()) {
        AppendAsText(xml, GetFieldName(ConfigFields::Setup, compact), ValueXml(m_setup));
    }
    return xml + L"</ic>";
}
