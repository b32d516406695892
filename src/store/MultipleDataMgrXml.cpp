// The XML form of a multi-configuration document; docs/formats.md describes it.

#include "runtime/Errors.h"
#include "runtime/Xml.h"
#include "store/DataMgr.h"
#include "store/MultipleDataMgr.h"

using tinyxml2::XMLElement;

std::string CMultipleDataMgr::GetXml()
{
    const CQXCritSecLock lock(&m_lock);
    std::string xml = "<multiconfig";
    AppendAttribute(xml, "defaultpath",
                    m_mapping.defaultDocument ? m_mapping.defaultDocument->GetPath() : L"");
    xml += '>';
    for (const auto& [path, document] : m_mapping.byPath) {
        xml += "<configwrapper>" + WriteSectionList(document) + "<configxml";
        AppendAttribute(xml, "path", path);
        xml += '>' + document->GetXml() + "</configxml></configwrapper>";
    }
    return xml + "</multiconfig>";
}

std::string CMultipleDataMgr::WriteSectionList(const Document& document) const
{
    std::string xml = "<sectionlist>";
    for (const auto& [section, holder] : m_mapping.bySection) {
        if (holder == document) {
            xml += "<section";
            AppendAttribute(xml, "name", section);
            xml += "/>";
        }
    }
    return xml + "</sectionlist>";
}

HRESULT CMultipleDataMgr::LoadXml(const std::string& xml)
{
    return CatchAndReport([&] {
        tinyxml2::XMLDocument document;
        ThrowUnless(ParseXml(xml, document) == tinyxml2::XML_SUCCESS, CP_E_INVALID_DATA,
                    L"Parsing multi-config xml");
        const XMLElement* root = document.FirstChildElement("multiconfig");
        ThrowUnless(root, CP_E_INVALID_DATA, L"Searching for multi-config list");

        const CQXCritSecLock lock(&m_lock);
        for (const XMLElement& wrapper : ChildElements(*root, "configwrapper")) {
            LoadWrapper(wrapper);
        }
        if (const std::wstring defaultPath = AttributeText(*root, "defaultpath"); !defaultPath.empty()) {
            SetDefaultConfig(FindPathConfig(defaultPath));
        }
        ClearModified();
    });
}

void CMultipleDataMgr::LoadWrapper(const XMLElement& wrapper)
{
    const XMLElement* sectionList = wrapper.FirstChildElement("sectionlist");
    ThrowUnless(sectionList, CP_E_INVALID_DATA, L"Searching for section list");
    std::vector<std::wstring> sections;
    for (const XMLElement& section : ChildElements(*sectionList, "section")) {
        sections.push_back(AttributeText(section, "name"));
    }

    const XMLElement* content = wrapper.FirstChildElement("configxml");
    ThrowUnless(content, CP_E_INVALID_DATA, L"Searching for configuration data");
    const XMLElement* root = content->FirstChildElement("configuration");
    root = root ? root : content->FirstChildElement("cfg");
    ThrowUnless(root, CP_E_MISSING, L"Looking for cfg element");

    const auto document = std::make_shared<CDataMgr>();
    ThrowIfFailed(document->LoadXmlElement(root), L"Loading sub config");
    document->SetPath(AttributeText(*content, "path"));
    AddConfig(sections, document);
}

// Loading into this document would lose the text, since earlier mappings win. So the text's mappings replace
// ours, and a document that the text names by its path takes its content and stays bound to its file.
// A text that does not load changes nothing.
HRESULT CMultipleDataMgr::ReplaceXmlW(const std::wstring& xml)
{
    const CQXCritSecLock lock(&m_lock);
    CMultipleDataMgr loaded;
    const HRESULT hr = loaded.LoadXmlW(xml);
    if (FAILED(hr)) {
        return hr;
    }
    Clear();

    // A document that cannot take its part stays in its place all the same, and its failure is returned.
    HRESULT result = hr;
    for (const auto& [path, ours] : m_mapping.byPath) {
        if (const Document theirs = loaded.FindPathConfig(path)) {
            const HRESULT replaced = ours->ReplaceXmlW(theirs->GetXmlW());
            result = FAILED(result) ? result : replaced;
            loaded.m_mapping.Substitute(path, ours);
        }
    }
    // The text cannot name a default that has no path.
    if (!loaded.m_mapping.defaultDocument && loaded.FindPathConfig(L"") == m_mapping.defaultDocument) {
        loaded.m_mapping.defaultDocument = m_mapping.defaultDocument;
    }
    m_mapping = std::move(loaded.m_mapping);
    return result;
}
