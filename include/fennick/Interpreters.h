#pragma once

// Descriptions of the plug-ins that read documents for the main application, and the lists that hold them.
// The library never runs an interpreter. Extensions are given without the dot.

#include <fennick/ConfigData.h>
#include <fennick/Export.h>
#include <fennick/Stream.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace INTERNAL_IFC {

/// One interpreter's description, for one thread at a time: even MatchesFileType changes the object.
class IConfigInterpreter {
public:
    virtual ~IConfigInterpreter() = default;

    virtual std::wstring GetDisplayName() = 0;
    /// Identifies the interpreter across lists.
    virtual std::wstring GetUniqueName() = 0;
    /// Extensions joined with commas.
    virtual std::wstring GetFileTypes() = 0;
    virtual std::wstring GetFilePaths() = 0;
    virtual std::wstring GetProgId() = 0;
    /// A free text, in which the predicates below look for their tokens.
    virtual std::wstring GetInterpreterType() = 0;
    /// The library from which the component is created without COM registration.
    virtual std::wstring GetNonRegLibrary() = 0;
    virtual std::wstring GetSetup() = 0;
    virtual std::wstring GetPreview() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsSafeMode() = 0;
    /// True when the system's IFilter handler reads the file types in the interpreter's place.
    virtual bool UseISFilter() = 0;
    virtual bool AllowIFilter() = 0;
    virtual bool SearchBinary() = 0;
    virtual bool IsExpensive() = 0;
    virtual std::uint16_t GetVersion() = 0;
    virtual std::uint16_t GetValidOptions() = 0;

    virtual void SetDisplayName(const std::wstring& name) = 0;
    /// These two store the text in lower case.
    virtual void SetUniqueName(const std::wstring& name) = 0;
    virtual void SetFileTypes(const std::wstring& fileTypes) = 0;
    virtual void SetFilePaths(const std::wstring& paths) = 0;
    virtual void SetProgId(const std::wstring& progId) = 0;
    virtual void SetInterpreterType(const std::wstring& type) = 0;
    virtual void SetNonRegLibrary(const std::wstring& library) = 0;
    virtual void SetSetup(const std::wstring& setup) = 0;
    virtual void SetPreview(const std::wstring& preview) = 0;
    virtual void SetActive(bool active) = 0;
    /// Letter case does not count, but blanks around a file type do.
    virtual bool MatchesFileType(const std::wstring& extension) = 0;
    virtual void SetSafeMode(bool safeMode) = 0;
    virtual void SetUseISFilter(bool use) = 0;
    virtual void SetAllowIFilter(bool allow) = 0;
    virtual void SetSearchBinary(bool search) = 0;
    virtual void SetExpensive(bool expensive) = 0;
    /// XML carries these two up to 65534; anything else reads as 0.
    virtual void SetVersion(std::uint16_t version) = 0;
    virtual void SetValidOptions(std::uint16_t options) = 0;

    /// Sets every field from either form in UTF-8, a missing one to its default. A failure changes nothing.
    virtual HRESULT LoadXml(const std::string& xml) = 0;
    /// The full form is that of a plug-in definition file, the compact one that of a stored list's entry.
    virtual std::wstring GetXml(bool compact) = 0;
    virtual std::shared_ptr<IConfigInterpreter> Clone() = 0;
};

} // namespace INTERNAL_IFC

/// Tells an interpreter's kind, whether it is active or not. The constants below are inline variables, so
/// each module has its own, built before the statics of any file that includes this header.
using InterpreterPredicate = std::function<bool(const std::shared_ptr<INTERNAL_IFC::IConfigInterpreter>&)>;

namespace INTERNAL_IFC {

/// Letter case counts.
inline bool HasTypeToken(IConfigInterpreter& interpreter, const wchar_t* token)
{
    return interpreter.GetInterpreterType().find(token) != std::wstring::npos;
}

} // namespace INTERNAL_IFC

inline const InterpreterPredicate IsCompositeFileInterpreter = [](const auto& interpreter) {
    return !interpreter->UseISFilter() && HasTypeToken(*interpreter, L"compositefile");
};

inline const InterpreterPredicate IsEmailRepositoryInterpreter = [](const auto& interpreter) {
    return !interpreter->UseISFilter() && HasTypeToken(*interpreter, L"emailrepository");
};

inline const InterpreterPredicate IsEmailTextConverterInterpreter = [](const auto& interpreter) {
    return IsEmailRepositoryInterpreter(interpreter) && HasTypeToken(*interpreter, L"textconverter");
};

inline const InterpreterPredicate IsOcrFormatInterpreter = [](const auto& interpreter) {
    return HasTypeToken(*interpreter, L"ocrformat");
};

inline const InterpreterPredicate IsImagePreviewInterpreter = [](const auto& interpreter) {
    return interpreter->GetPreview() == L"image";
};

inline const InterpreterPredicate IsPdfPreviewInterpreter = [](const auto& interpreter) {
    return interpreter->GetPreview() == L"pdf";
};

inline const InterpreterPredicate IsTextExtractorInterpreter = [](const auto& interpreter) {
    return HasTypeToken(*interpreter, L"textconverter") || HasTypeToken(*interpreter, L"textinterpreter") ||
           HasTypeToken(*interpreter, L"ifilter") || interpreter->UseISFilter();
};

namespace INTERNAL_IFC {

/// An ordered list that shares its descriptions with its callers, for one thread at a time. The entry for an
/// extension is the first that matches it and is no "defaultinterpreter". A look-up that finds nothing leaves
/// `out` as it was.
class IConfigInterpreterList {
public:
    virtual ~IConfigInterpreterList() = default;

    /// Appends; the UTF-8 default interpreter is passed over with S_OK.
    virtual HRESULT Add(const std::shared_ptr<IConfigInterpreter>& interpreter) = 0;
    virtual bool HasFileType(const std::wstring& extension) = 0;
    /// True when the entry for the extension is of that kind and active.
    virtual bool IsFileTypeEnabled(InterpreterPredicate isOfKind, const std::wstring& extension) = 0;

    /// Replaces the entries. A damaged entry is logged and skipped; after a failure, those read so far stay.
    virtual HRESULT LoadFromStream(IQXStream* stream) = 0;
    /// CP_E_INVALID_DATA for an entry that could not be loaded again: one above 102400 bytes, or with a NUL.
    virtual HRESULT SaveToStream(IQXStream* stream) = 0;

    /// Lays the user's list over this default list. A stored description takes the place of the one with its
    /// unique name and copies from it everything but the user's choices. Any other passes its active flag on
    /// to the entries for its file types; if active, it adds IFilter interpreters for those that have none.
    virtual HRESULT OverrideWith(IConfigInterpreterList& stored) = 0;
    virtual HRESULT OverrideFromStream(IQXStream* stream) = 0;
    /// Drops the entries whose unique names `other` lacks, and appends copies of those that only it has.
    virtual HRESULT UpdateFrom(IConfigInterpreterList& other) = 0;

    virtual int GetCount() = 0;
    /// Takes a lower-case name; S_FALSE when there is no such entry.
    virtual HRESULT FindByUniqueName(const std::wstring& name, std::shared_ptr<IConfigInterpreter>* out) = 0;
    /// First sorts the list by display name, if it has been added to. E_INVALIDARG for an index out of range.
    virtual HRESULT GetAt(int index, std::shared_ptr<IConfigInterpreter>* out) = 0;
    /// Does nothing when there is an entry for the extension.
    virtual HRESULT AddIFilterInterpreter(const std::wstring& extension, bool active) = 0;
    /// Letter case does not count.
    virtual bool FindByDisplayName(const std::wstring& name, std::shared_ptr<IConfigInterpreter>* out) = 0;
    virtual bool FindByFileType(const std::wstring& extension, std::shared_ptr<IConfigInterpreter>* out) = 0;
    virtual bool HasActiveTextExtractor() = 0;
    virtual bool HasActiveCompositeFile() = 0;
};

/// Makes the lists, and keeps the user's in a configuration, which it never saves. Any thread may call it.
/// `out` is set only on success.
class IConfigInterpreterListMgr {
public:
    virtual ~IConfigInterpreterListMgr() = default;

    /// Notes in the configuration which extensions have an IFilter but no plug-in. They are worked out once
    /// in a process, and again when forced.
    virtual HRESULT UpdateRegFileTypes(const std::shared_ptr<IConfigDataMgr>& config, bool force) = 0;
    virtual HRESULT CreateBlankList(std::shared_ptr<IConfigInterpreterList>* out) = 0;
    /// The default list overridden with the stored one. A stored list that ends too early is logged, removed
    /// from the configuration and not used; no other failure touches it.
    virtual HRESULT LoadCurrentList(const std::shared_ptr<IConfigDataMgr>& config,
                                    std::shared_ptr<IConfigInterpreterList>* out) = 0;
    /// An interpreter for each definition file in the installation's "plugin_cfg" folder, then one for each
    /// extension that UpdateRegFileTypes noted. One bad file fails the whole list.
    virtual HRESULT LoadDefaultList(const std::shared_ptr<IConfigDataMgr>& config,
                                    std::shared_ptr<IConfigInterpreterList>* out) = 0;
    /// The list's UpdateFrom with the current list.
    virtual HRESULT UpdateList(const std::shared_ptr<IConfigDataMgr>& config,
                               const std::shared_ptr<IConfigInterpreterList>& list) = 0;
    /// Whatever `writeNow` says, the configuration holds the new list after a success, and the old one after
    /// a failure.
    virtual HRESULT SaveList(const std::shared_ptr<IConfigDataMgr>& config,
                             const std::shared_ptr<IConfigInterpreterList>& list, bool writeNow) = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

FENNICK_API HRESULT
CreateConfigInterpreterListMgr(std::shared_ptr<INTERNAL_IFC::IConfigInterpreterListMgr>* out);

/// The user's list alone; an empty list when none is stored.
FENNICK_API HRESULT
LoadStoredConfigInterpreterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);

// The manager's CreateBlankList, LoadCurrentList, UpdateList and SaveList.

FENNICK_API HRESULT
CreateBlankConfigInterpreterList(std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);
FENNICK_API HRESULT
LoadCurrentConfigInterpreterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                 std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);
FENNICK_API HRESULT
UpdateConfigInterpreterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                            const std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>& list);
FENNICK_API HRESULT
SaveConfigInterpreterList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                          const std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>& list, bool writeNow);

} // namespace CONFIGLIB
