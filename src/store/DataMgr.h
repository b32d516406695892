#pragma once

#include "runtime/NamedMutex.h"
#include "store/ConfigDocument.h"
#include "store/Section.h"
#include "store/Sections.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

/// True for the failures of a load that mean that the text was read and is no configuration. After any other
/// failure the stored text may well be good.
bool IsBadContent(HRESULT hr);

/// The configuration document. DataMgr.cpp holds its content, DataMgrXml.cpp its XML form and
/// DataMgrBacking.cpp its file and registry value. Its lock is taken before its file's mutex.
class CDataMgr final : public CConfigDocument {
public:
    std::wstring GetPath() override;
    void SetPath(const std::wstring& path) override;
    HRESULT LoadFile(const std::wstring& path) override;
    HRESULT LoadFileFromFolder(const std::wstring& folder, const std::wstring& fileName) override;
    HRESULT LoadFromRegistry(const std::wstring& subKey, const std::wstring& valueName) override;
    HRESULT SaveToFile(const std::wstring& path) override;
    HRESULT Save() override;
    HRESULT SaveToFolder(const std::wstring& folder) override;
    HRESULT CloneInto(std::shared_ptr<IConfigDataMgr>* out) override;
    HRESULT GetSectionNames(std::vector<std::wstring>& out) override;
    std::wstring DumpToString() override;
    void Clear() override;
    void RemoveSection(const std::wstring& section) override;
    void RemoveItem(const std::wstring& section, const std::wstring& item) override;
    std::string GetXml() override;
    HRESULT LoadXml(const std::string& xml) override;
    HRESULT ReplaceXmlW(const std::wstring& xml) override;
    void ClearModified() override;
    bool IsItemModified(const std::wstring& section, const std::wstring& item) override;
    bool IsSectionModified(const std::wstring& section) override;
    bool IsModified() override;
    bool SectionExists(const std::wstring& section) override;
    bool ItemExists(const std::wstring& section, const std::wstring& item) override;
    bool HasChangedOnDisk() override;
    HRESULT Reload() override;
    int GetItemType(const std::wstring& section, const std::wstring& item) override;
    bool GetBool(const std::wstring& section, const std::wstring& item, bool defaultValue) override;
    int GetInt(const std::wstring& section, const std::wstring& item, int defaultValue) override;
    std::int64_t GetInt64(const std::wstring& section, const std::wstring& item,
                          std::int64_t defaultValue) override;
    DATE GetDate(const std::wstring& section, const std::wstring& item, DATE defaultValue) override;
    std::wstring GetString(const std::wstring& section, const std::wstring& item,
                           const std::wstring& defaultValue) override;
    std::shared_ptr<CT_BYTELIST> GetBinary(const std::wstring& section, const std::wstring& item) override;
    void GetItemNames(const std::wstring& section, std::vector<std::wstring>& out) override;
    void GetStringList(const std::wstring& section, std::vector<std::wstring>& out) override;
    void SetBool(const std::wstring& section, const std::wstring& item, bool value) override;
    void SetInt(const std::wstring& section, const std::wstring& item, int value) override;
    void SetInt64(const std::wstring& section, const std::wstring& item, std::int64_t value) override;
    void SetDate(const std::wstring& section, const std::wstring& item, DATE value) override;
    void SetString(const std::wstring& section, const std::wstring& item, const std::wstring& value) override;
    void SetBinaryData(const std::wstring& section, const std::wstring& item, const void* data,
                       int length) override;
    void SetBinary(const std::wstring& section, const std::wstring& item, const CT_BYTELIST& bytes) override;
    void SetStringList(const std::wstring& section, const std::vector<std::wstring>& values) override;
    bool IsEqual(IConfigDataMgr* other) override;
    FILETIME GetTimestamp() override;

    /// Binds the document to a value under the current user and saves it there.
    HRESULT SaveToRegistry(const std::wstring& subKey, const std::wstring& valueName);

    /// SaveToFile, unless the file's last-write time (0 for a missing file) is no longer the one seen:
    /// S_FALSE.
    HRESULT SaveToFileUnlessChanged(const std::wstring& path, std::uint64_t writeTimeSeen);

    /// Why a load left a file as it was.
    enum class Unloaded {
        Damaged, // Its text is no configuration, and its bytes could not be kept beside it.
        Unread   // It could not be read at all, and may well hold good settings.
    };

    /// Binds the document to a file that it takes the place of, with `writeTimeSeen` as its timestamp, so
    /// that the program can go on and a save has a file to go to. No save replaces that file before its bytes
    /// are kept: a save to it, under any name of it, keeps a damaged file first, and fails with CP_E_SAVE
    /// while that cannot be done, and for good once the file was written since, or for an unread one. A load
    /// that reads the file whole ends this, and so does the file's removal. `source` is the file that did not
    /// load, where the document takes the place of another: an old file whose settings a new one would hide.
    void BindAsStandIn(const std::wstring& path, Unloaded why, std::uint64_t writeTimeSeen,
                       const std::wstring& source = {});

    /// LoadXml for a `cfg` or `configuration` element that is already parsed.
    HRESULT LoadXmlElement(const tinyxml2::XMLElement* root);

    /// For a caller that must take the document's lock before one of its own.
    CQXCritSec* GetLock() { return &m_lock; }

private:
    using Section = CSection;
    using Sections = CSections;

    enum class IfUnread {
        Clear,
        KeepContent
    };

    // The callers of all these hold the lock.

    const Section* FindSection(const std::wstring& section) const;
    /// Null when the item is absent.
    const CData* FindItem(const std::wstring& section, const std::wstring& item) const;

    HRESULT LoadXmlV2(const tinyxml2::XMLElement& root);
    HRESULT LoadXmlV1(const tinyxml2::XMLElement& root);
    /// The section that `element` holds, with room for the items in it that have the tag (any tag if null).
    Section& SectionToRead(const std::wstring& name, const tinyxml2::XMLElement& element,
                           const char* itemTag);
    void ThrowIfNamesCannotBeRead() const;

    HRESULT LoadBoundFile(IfUnread ifUnread);
    HRESULT ReadConfigFile(IfUnread ifUnread);
    bool IsFileMissing();
    void BindToFile(const std::wstring& path);
    void BindToRegistry(const std::wstring& subKey, const std::wstring& valueName);
    /// Throws unless a save may replace the file at `path`. Takes the file's mutex.
    void KeepWhatIsStoodInFor(const std::wstring& path);
    void WriteRegistryValue();
    std::uint64_t QueryTimestamp() const;
    std::shared_ptr<CNamedMutex> GetFileMutex(const std::wstring& path);
    std::unique_ptr<CNamedMutexLock> LockFileMutex(const std::wstring& path);

    std::shared_ptr<CNamedMutex> m_fileMutex;
    Sections m_sections;
    std::wstring m_name;     // Of the file, or of the registry value.
    std::wstring m_location; // The file's folder, or the key under the current user.
    std::wstring m_path;     // Empty in registry mode.
    bool m_registryMode = false;
    std::uint64_t m_timestamp = 0;

    struct StandIn {
        std::wstring path;
        std::wstring source;
        Unloaded why;
        std::uint64_t writeTimeSeen;
    };
    std::optional<StandIn> m_standIn;
};
