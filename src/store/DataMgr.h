#pragma once

#include "runtime/Files.h"
#include "runtime/NamedMutex.h"
#include "runtime/Registry.h"
#include "store/ConfigDocument.h"
#include "store/Section.h"
#include "store/Sections.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

/// True for the failures of a load that mean that the text was read and is no configuration. After any other
/// failure the stored text may well be good.
bool IsBadContent(HRESULT hr);

/// The configuration document. DataMgr.cpp holds its content, DataMgrXml.cpp its XML form and
/// DataMgrBacking.cpp its file and registry value. Its lock is taken before its file's mutex.
///
/// A load that leaves a present file or value as it was (one that it could not read, or whose content it did
/// not take in: no configuration, too large, or nothing before its first NUL) leaves the document bound to it
/// as a stand-in, with what it saw of it, so that the program can go on and a save has somewhere to go. No
/// save replaces what a stand-in stands in for before its bytes are kept: a save to it keeps a damaged file
/// as
/// "<name>.bad" beside it, and a damaged value as "<name>.bad" in its key, and fails with CP_E_SAVE while
/// that cannot be done, while it is no longer what the load saw, and always where it could not be read. A
/// load that takes it in whole ends this, and so does its removal.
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

    /// Why a load left a file or value as it was.
    enum class Unloaded {
        Damaged, // Its content is no configuration that the load could take in.
        Unread   // It could not be read at all, and may well hold good settings.
    };

    /// SaveToFile, unless the file at `path` is no longer in the state `seen` (absent, where there was none):
    /// S_FALSE, and nothing is written.
    HRESULT SaveToFileUnlessChanged(const std::wstring& path, const FileState& seen);

    /// What the last load or save saw of the document's file: absent where there was none.
    FileState FileSeen();

    /// Whether the document stands in for a file or value that a load left as it was (see the class).
    bool IsStandIn();

    /// Binds the document to the file or value that `other` is bound to, in its place: as `other` stands in
    /// for it, or else, where `other`'s last load found it there, as a stand-in for what it was then, left
    /// as it was for the reason `why`. `path`, if given, is the file that saves go to instead, where a file
    /// of an older name is stood in for under the current one. The content stays this document's own.
    void TakePlaceOf(CDataMgr& other, Unloaded why, const std::wstring& path = {});

    /// Binds the document to a file, as a stand-in for what it held in the state `seen`, for the reason
    /// `why`: a plain binding, where there was no file.
    void BindInPlaceOf(const std::wstring& path, Unloaded why, const FileState& seen);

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

    // What a load saw of its file or value, by which a save tells that it is still the one seen.
    struct Seen {
        FileState file;
        RegistryValueState value;
    };

    struct StandIn {
        Unloaded why;
        bool isValue;
        std::wstring target; // The file that saves replace, or the key of the value.
        std::wstring source; // The value's name, or the older file stood in for; empty for the target itself.
        Seen seen;
    };

    // All that a document is bound to, so that it changes as a whole.
    struct Binding {
        bool registryMode = false;
        std::wstring location;
        std::wstring name;
        std::wstring path;
        std::uint64_t timestamp = 0;
        Seen seen;
        std::vector<StandIn> standIns;
        bool isUnsettled = false;
    };

    HRESULT LoadBoundFile(IfUnread ifUnread);
    HRESULT ReadConfigFile(IfUnread ifUnread);
    bool IsFileMissing();
    void BindToFile(const std::wstring& path);
    void BindToRegistry(const std::wstring& subKey, const std::wstring& valueName);
    void Adopt(Binding&& binding) noexcept;
    /// Makes the document a stand-in for its bound file or value, in the state `seen`, in place of an earlier
    /// stand-in for it.
    StandIn& StandInForBound(Unloaded why, const Seen& seen);
    /// Runs a step of a load that binds the document or tells what it stands in for. Should it fail, every
    /// save fails until a load has finished such a step.
    template <typename Step>
    void Settle(const Step& step);
    bool IsUnsettled();
    void ThrowIfUnsettled() const;
    /// Null where the document stands in for nothing there; each file or value has one stand-in at most.
    StandIn* FindFileStandIn(const std::wstring& path);
    StandIn* FindValueStandIn(const std::wstring& subKey, const std::wstring& valueName);
    void DropStandIn(const StandIn* standIn) noexcept;
    /// Ends a stand-in for the file at `path`, whose content a load has just taken in.
    void EndStandInFor(const std::wstring& path);
    /// Throws unless a save may replace the file at `path`, once the damaged bytes are kept. The stand-in for
    /// the file, or null where the document stands in for nothing there. The caller holds the file's mutex.
    const StandIn* KeepWhatIsStoodInFor(const std::wstring& path);
    /// The same for the bound value.
    const StandIn* KeepValueStoodInFor();
    /// Throw where what the stand-in stands in for was written since the load; false where it is gone. A save
    /// asks again just before it replaces the file or value.
    static bool IsFileStillAsFound(const StandIn& standIn, const std::wstring& path);
    static bool IsValueStillAsFound(const StandIn& standIn);
    static void RefuseIfUnread(const StandIn& standIn, const wchar_t* kind, const std::wstring& target);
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
    Seen m_seen; // At the last load or save.
    std::vector<StandIn> m_standIns;
    bool m_isUnsettled = false;
};
