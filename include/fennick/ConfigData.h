#pragma once

// Configuration documents: sections of typed items, kept as XML in a file or in one registry value.

#include <fennick/ByteList.h>
#include <fennick/Export.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// Pairs of a section name and an item name.
using ConfigItemList = std::vector<std::pair<std::wstring, std::wstring>>;

enum ConfigItemType : int {
    CONFIG_ITEM_NONE = 0,
    CONFIG_ITEM_NUMBER = 1,
    CONFIG_ITEM_STRING = 2,
    CONFIG_ITEM_BINARY = 3,
};

namespace INTERNAL_IFC {

/// A configuration document. Any thread may call any operation. Names are case-sensitive, and lists of names
/// come in no particular order. A document never saves by itself.
class IConfigDataMgr {
public:
    virtual ~IConfigDataMgr() = default;

    /// The backing file; empty for a document in the registry or in memory only.
    virtual std::wstring GetPath() = 0;
    /// Loads nothing.
    virtual void SetPath(const std::wstring& path) = 0;

    /// Binds the document to the file and merges the file's items into it. A missing file is no failure; any
    /// failure leaves the document empty.
    ///
    /// A file that is there but whose content this does not take in (one that does not parse, is larger than
    /// 10,485,759 bytes, holds nothing before its first NUL, or cannot be read) stays as it is, and the
    /// document stands in for it: a save to it first keeps the file's bytes as "<file>.bad" beside it, and
    /// fails with CP_E_SAVE while they cannot be kept, while the file is no longer the one that the load
    /// found, and always for a file that could not be read. A load or reload that takes the file in ends
    /// this, and so does the file's removal.
    virtual HRESULT LoadFile(const std::wstring& path) = 0;
    virtual HRESULT LoadFileFromFolder(const std::wstring& folder, const std::wstring& fileName) = 0;
    /// The same for a value under the current user, whose damaged text a save keeps first as "<name>.bad" in
    /// its key. After a failure, what was merged so far stays.
    virtual HRESULT LoadFromRegistry(const std::wstring& subKey, const std::wstring& valueName) = 0;

    /// Replaces the file as a whole, or fails and leaves the file and the modified flags as they were. It
    /// also fails for a document that could not be loaded again: one too large, or with an item name that
    /// cannot be an XML tag, and where the document stands in for the file (see LoadFile) and cannot keep it.
    /// An empty path is logged and gives S_OK.
    virtual HRESULT SaveToFile(const std::wstring& path) = 0;
    /// Saves to the file or registry value that the document is bound to. Only a file clears the flags.
    virtual HRESULT Save() = 0;
    /// Saves under the present file name in another folder, and stays bound to that.
    virtual HRESULT SaveToFolder(const std::wstring& folder) = 0;

    /// A copy of the content that is bound to nothing; empty when memory has run out.
    virtual std::shared_ptr<IConfigDataMgr> Clone() = 0;
    virtual HRESULT CloneInto(std::shared_ptr<IConfigDataMgr>* out) = 0;
    /// Appends to `out`.
    virtual HRESULT GetSectionNames(std::vector<std::wstring>& out) = 0;
    /// A line for each item, for a person to read.
    virtual std::wstring DumpToString() = 0;

    /// These three do not count as modifications, and leave the binding alone.
    virtual void Clear() = 0;
    virtual void RemoveSection(const std::wstring& section) = 0;
    virtual void RemoveItem(const std::wstring& section, const std::wstring& item) = 0;

    virtual std::wstring GetXmlW() = 0;
    /// In UTF-8.
    virtual std::string GetXml() = 0;
    /// Merges the text's items into the document; afterwards no item counts as modified.
    virtual HRESULT LoadXmlW(const std::wstring& xml) = 0;
    virtual HRESULT LoadXml(const std::string& xml) = 0;
    /// Clears the document first. A text that does not load changes nothing.
    virtual HRESULT ReplaceXmlW(const std::wstring& xml) = 0;

    virtual void ClearModified() = 0;
    virtual bool IsItemModified(const std::wstring& section, const std::wstring& item) = 0;
    virtual bool IsSectionModified(const std::wstring& section) = 0;
    virtual bool IsModified() = 0;
    virtual bool SectionExists(const std::wstring& section) = 0;
    virtual bool ItemExists(const std::wstring& section, const std::wstring& item) = 0;

    /// True when the last-write time of the file or key is no longer GetTimestamp.
    virtual bool HasChangedOnDisk() = 0;
    /// Merges the file or value again. A file that does not parse empties the document, which then stands in
    /// for it as after LoadFile; one that cannot be read just now leaves the document as it was.
    virtual HRESULT Reload() = 0;

    /// A ConfigItemType.
    virtual int GetItemType(const std::wstring& section, const std::wstring& item) = 0;
    /// The default is for an absent item; a string or binary item reads as 0.
    virtual bool GetBool(const std::wstring& section, const std::wstring& item, bool defaultValue) = 0;
    virtual int GetInt(const std::wstring& section, const std::wstring& item, int defaultValue) = 0;
    virtual std::int64_t GetInt64(const std::wstring& section, const std::wstring& item,
                                  std::int64_t defaultValue) = 0;
    /// In local time, to the second.
    virtual DATE GetDate(const std::wstring& section, const std::wstring& item, DATE defaultValue) = 0;
    /// The default is for an absent or numeric item. A binary item is taken for ANSI text and becomes a
    /// string.
    virtual std::wstring GetString(const std::wstring& section, const std::wstring& item,
                                   const std::wstring& defaultValue) = 0;
    /// A copy; an empty list for an absent or numeric item.
    virtual std::shared_ptr<CT_BYTELIST> GetBinary(const std::wstring& section, const std::wstring& item) = 0;
    /// These two replace what `out` holds: with the section's item names, and with its strings.
    virtual void GetItemNames(const std::wstring& section, std::vector<std::wstring>& out) = 0;
    virtual void GetStringList(const std::wstring& section, std::vector<std::wstring>& out) = 0;

    virtual void SetBool(const std::wstring& section, const std::wstring& item, bool value) = 0;
    virtual void SetInt(const std::wstring& section, const std::wstring& item, int value) = 0;
    virtual void SetInt64(const std::wstring& section, const std::wstring& item, std::int64_t value) = 0;
    /// Sets the item to the whole days, and a second one, named with "-ft" added, to the exact time in UTC.
    virtual void SetDate(const std::wstring& section, const std::wstring& item, DATE value) = 0;
    /// An empty text or byte list is stored as the number 0, and so reads back as the default.
    virtual void SetString(const std::wstring& section, const std::wstring& item,
                           const std::wstring& value) = 0;
    virtual void SetBinaryData(const std::wstring& section, const std::wstring& item, const void* data,
                               int length) = 0;
    virtual void SetBinary(const std::wstring& section, const std::wstring& item,
                           const CT_BYTELIST& bytes) = 0;
    /// Replaces the section with the items "item1", "item2" and so on.
    virtual void SetStringList(const std::wstring& section, const std::vector<std::wstring>& values) = 0;

    /// True when the listed items have the same types and values in both documents.
    virtual bool ItemsEqual(const ConfigItemList& items, IConfigDataMgr* other) = 0;
    /// True when `other` has the value of each of this document's items; it may have more.
    virtual bool IsEqual(IConfigDataMgr* other) = 0;
    /// Merges everything into the target as LoadXml does. The target reports its own failure; this gives
    /// S_OK.
    virtual HRESULT CopyAllTo(const std::shared_ptr<IConfigDataMgr>& target) = 0;
    /// A listed item that the source lacks is removed from the target.
    virtual void CopyItemsTo(const ConfigItemList& items, IConfigDataMgr* target) = 0;
    virtual HRESULT CopyItemsToShared(const ConfigItemList& items,
                                      std::shared_ptr<IConfigDataMgr> target) = 0;
    virtual HRESULT CopyItemsFrom(const ConfigItemList& items, std::shared_ptr<IConfigDataMgr> source) = 0;

    /// The last-write time recorded at the last load, or the last save to a file; 0 when there was none.
    virtual FILETIME GetTimestamp() = 0;
};

/// Presents several documents as one: std::dynamic_pointer_cast gives its IConfigDataMgr, which forwards each
/// item operation to the section's document. A section without a document reads as absent and ignores writes,
/// and its GetBinary gives an empty pointer. The operations that take a file or key give E_NOTIMPL.
class IConfigMultipleDataMgr {
public:
    virtual ~IConfigMultipleDataMgr() = default;

    /// Maps the sections to the document and registers it under its path; an earlier mapping of either stays.
    /// E_INVALIDARG for an empty pointer.
    virtual HRESULT AddConfig(const std::vector<std::wstring>& sections,
                              const std::shared_ptr<IConfigDataMgr>& config) = 0;
    /// The document for all unmapped sections; an empty pointer means none.
    virtual HRESULT SetDefaultConfig(const std::shared_ptr<IConfigDataMgr>& config) = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

FENNICK_API HRESULT CreateBlankConfigDataMgr(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

/// The source's CloneInto.
FENNICK_API HRESULT CopyConfigDataMgr(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& source,
                                      std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>* out);

FENNICK_API HRESULT CreateMultiConfigDataMgr(std::shared_ptr<INTERNAL_IFC::IConfigMultipleDataMgr>* out);

} // namespace CONFIGLIB
