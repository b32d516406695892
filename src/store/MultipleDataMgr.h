#pragma once

#include "store/ConfigDocument.h"

#include <map>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

/// Several configuration documents presented as one. Its lock is taken before theirs.
class CMultipleDataMgr final : public INTERNAL_IFC::IConfigMultipleDataMgr, public CConfigDocument {
public:
    HRESULT AddConfig(const std::vector<std::wstring>& sections,
                      const std::shared_ptr<IConfigDataMgr>& config) override;
    HRESULT SetDefaultConfig(const std::shared_ptr<IConfigDataMgr>& config) override;

    // It has no backing of its own.
    std::wstring GetPath() override { return {}; }
    void SetPath(const std::wstring&) override {}
    HRESULT LoadFile(const std::wstring&) override { return E_NOTIMPL; }
    HRESULT LoadFileFromFolder(const std::wstring&, const std::wstring&) override { return E_NOTIMPL; }
    HRESULT LoadFromRegistry(const std::wstring&, const std::wstring&) override { return E_NOTIMPL; }
    HRESULT SaveToFile(const std::wstring&) override { return E_NOTIMPL; }

    // These concern all documents.
    HRESULT Save() override;
    HRESULT SaveToFolder(const std::wstring& folder) override;
    HRESULT CloneInto(std::shared_ptr<IConfigDataMgr>* out) override;
    HRESULT GetSectionNames(std::vector<std::wstring>& out) override;
    std::wstring DumpToString() override;
    void Clear() override;
    std::string GetXml() override;
    HRESULT LoadXml(const std::string& xml) override;
    HRESULT ReplaceXmlW(const std::wstring& xml) override;
    void ClearModified() override;
    bool IsModified() override;
    bool HasChangedOnDisk() override;
    HRESULT Reload() override;
    bool IsEqual(IConfigDataMgr* other) override;
    FILETIME GetTimestamp() override;

    // These go to the section's document.
    void RemoveSection(const std::wstring& section) override
    {
        Tell(&IConfigDataMgr::RemoveSection, section);
    }
    void RemoveItem(const std::wstring& section, const std::wstring& item) override
    {
        Tell(&IConfigDataMgr::RemoveItem, section, item);
    }
    bool IsItemModified(const std::wstring& section, const std::wstring& item) override
    {
        return Ask(false, &IConfigDataMgr::IsItemModified, section, item);
    }
    bool IsSectionModified(const std::wstring& section) override
    {
        return Ask(false, &IConfigDataMgr::IsSectionModified, section);
    }
    bool SectionExists(const std::wstring& section) override
    {
        return Ask(false, &IConfigDataMgr::SectionExists, section);
    }
    bool ItemExists(const std::wstring& section, const std::wstring& item) override
    {
        return Ask(false, &IConfigDataMgr::ItemExists, section, item);
    }
    int GetItemType(const std::wstring& section, const std::wstring& item) override
    {
        return Ask<int>(CONFIG_ITEM_NONE, &IConfigDataMgr::GetItemType, section, item);
    }
    bool GetBool(const std::wstring& section, const std::wstring& item, bool defaultValue) override
    {
        return Ask(defaultValue, &IConfigDataMgr::GetBool, section, item, defaultValue);
    }
    int GetInt(const std::wstring& section, const std::wstring& item, int defaultValue) override
    {
        return Ask(defaultValue, &IConfigDataMgr::GetInt, section, item, defaultValue);
    }
    std::int64_t GetInt64(const std::wstring& section, const std::wstring& item,
                          std::int64_t defaultValue) override
    {
        return Ask(defaultValue, &IConfigDataMgr::GetInt64, section, item, defaultValue);
    }
    DATE GetDate(const std::wstring& section, const std::wstring& item, DATE defaultValue) override
    {
        return Ask(defaultValue, &IConfigDataMgr::GetDate, section, item, defaultValue);
    }
    std::wstring GetString(const std::wstring& section, const std::wstring& item,
                           const std::wstring& defaultValue) override
    {
        return Ask(defaultValue, &IConfigDataMgr::GetString, section, item, defaultValue);
    }
    std::shared_ptr<CT_BYTELIST> GetBinary(const std::wstring& section, const std::wstring& item) override
    {
        return Ask(std::shared_ptr<CT_BYTELIST>(), &IConfigDataMgr::GetBinary, section, item);
    }
    void GetItemNames(const std::wstring& section, std::vector<std::wstring>& out) override
    {
        Tell(&IConfigDataMgr::GetItemNames, section, out);
    }
    void GetStringList(const std::wstring& section, std::vector<std::wstring>& out) override
    {
        Tell(&IConfigDataMgr::GetStringList, section, out);
    }
    void SetBool(const std::wstring& section, const std::wstring& item, bool value) override
    {
        Tell(&IConfigDataMgr::SetBool, section, item, value);
    }
    void SetInt(const std::wstring& section, const std::wstring& item, int value) override
    {
        Tell(&IConfigDataMgr::SetInt, section, item, value);
    }
    void SetInt64(const std::wstring& section, const std::wstring& item, std::int64_t value) override
    {
        Tell(&IConfigDataMgr::SetInt64, section, item, value);
    }
    void SetDate(const std::wstring& section, const std::wstring& item, DATE value) override
    {
        Tell(&IConfigDataMgr::SetDate, section, item, value);
    }
    void SetString(const std::wstring& section, const std::wstring& item, const std::wstring& value) override
    {
        Tell(&IConfigDataMgr::SetString, section, item, value);
    }
    void SetBinaryData(const std::wstring& section, const std::wstring& item, const void* data,
                       int length) override
    {
        Tell(&IConfigDataMgr::SetBinaryData, section, item, data, length);
    }
    void SetBinary(const std::wstring& section, const std::wstring& item, const CT_BYTELIST& bytes) override
    {
        Tell(&IConfigDataMgr::SetBinary, section, item, bytes);
    }
    void SetStringList(const std::wstring& section, const std::vector<std::wstring>& values) override
    {
        Tell(&IConfigDataMgr::SetStringList, section, values);
    }

private:
    using Document = std::shared_ptr<IConfigDataMgr>;
    using Documents = std::map<std::wstring, Document>;

    struct Mapping {
        Documents bySection;
        /// Each document under the path that it had when it was registered. "All documents" means these.
        Documents byPath;
        Document defaultDocument;

        /// Puts `replacement` in the place of the document that is registered under `path`.
        void Substitute(const std::wstring& path, const Document& replacement);
    };

    template <typename Method, typename... Arguments>
    void Tell(Method method, const std::wstring& section, Arguments&... arguments)
    {
        if (const Document document = FindSectionConfig(section)) {
            ((*document).*method)(section, arguments...);
        }
    }

    template <typename Result, typename Method, typename... Arguments>
    Result Ask(Result withoutDocument, Method method, const std::wstring& section,
               const Arguments&... arguments)
    {
        const Document document = FindSectionConfig(section);
        return document ? ((*document).*method)(section, arguments...) : withoutDocument;
    }

    Document FindSectionConfig(const std::wstring& section);
    Document FindPathConfig(const std::wstring& path);
    std::string WriteSectionList(const Document& document) const;
    void LoadWrapper(const tinyxml2::XMLElement& wrapper);

    Mapping m_mapping;
};
