#pragma once

#include <fennick/Interpreters.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

using InterpreterPtr = std::shared_ptr<INTERNAL_IFC::IConfigInterpreter>;

class CConfigInterpreter final : public INTERNAL_IFC::IConfigInterpreter {
public:
    enum class ConfigFields {
        DisplayName = 1,
        UniqueName,
        ProgId,
        InterpreterType,
        FileTypes,
        FilePaths,
        NonRegLibrary,
        Setup,
        Active,
        SafeMode,
        UseISFilter,
        AllowIFilter,
        SearchBinary,
        Expensive,
        Version,
        ValidOptions,
        Preview,
    };

    /// The name of the field's XML element; "unknown" for a value that is no field.
    static const char* GetFieldName(ConfigFields field, bool compact);

    std::wstring GetDisplayName() override { return m_displayName; }
    std::wstring GetUniqueName() override { return m_uniqueName; }
    std::wstring GetFileTypes() override { return m_fileTypes; }
    std::wstring GetFilePaths() override { return m_filePaths; }
    std::wstring GetProgId() override { return m_progId; }
    std::wstring GetInterpreterType() override { return m_interpreterType; }
    std::wstring GetNonRegLibrary() override { return m_nonRegLibrary; }
    std::wstring GetSetup() override { return m_setup; }
    std::wstring GetPreview() override { return m_preview; }
    bool IsActive() override { return m_active; }
    bool IsSafeMode() override { return m_safeMode; }
    bool UseISFilter() override { return m_useISFilter; }
    bool AllowIFilter() override { return m_allowIFilter; }
    bool SearchBinary() override { return m_searchBinary; }
    bool IsExpensive() override { return m_expensive; }
    std::uint16_t GetVersion() override { return m_version; }
    std::uint16_t GetValidOptions() override { return m_validOptions; }

    void SetDisplayName(const std::wstring& name) override { m_displayName = name; }
    void SetUniqueName(const std::wstring& name) override;
    void SetFileTypes(const std::wstring& fileTypes) override;
    void SetFilePaths(const std::wstring& paths) override { m_filePaths = paths; }
    void SetProgId(const std::wstring& progId) override { m_progId = progId; }
    void SetInterpreterType(const std::wstring& type) override { m_interpreterType = type; }
    void SetNonRegLibrary(const std::wstring& library) override { m_nonRegLibrary = library; }
    void SetSetup(const std::wstring& setup) override { m_setup = setup; }
    void SetPreview(const std::wstring& preview) override { m_preview = preview; }
    void SetActive(bool active) override { m_active = active; }
    bool MatchesFileType(const std::wstring& extension) override;
    void SetSafeMode(bool safeMode) override { m_safeMode = safeMode; }
    void SetUseISFilter(bool use) override { m_useISFilter = use; }
    void SetAllowIFilter(bool allow) override { m_allowIFilter = allow; }
    void SetSearchBinary(bool search) override { m_searchBinary = search; }
    void SetExpensive(bool expensive) override { m_expensive = expensive; }
    void SetVersion(std::uint16_t version) override { m_version = version; }
    void SetValidOptions(std::uint16_t options) override { m_validOptions = options; }

    HRESULT LoadXml(const std::string& xml) override;
    /// A description read as LoadXml reads it, but without a report: null for a text that is none. The
    /// document is the caller's, so that reading many texts reuses its memory. Throws only where LoadXml
    /// would fail with an exception: a field that cannot be converted, or a lack of memory.
    static std::shared_ptr<CConfigInterpreter> ReadQuietly(const std::string& xml,
                                                           tinyxml2::XMLDocument& document);
    std::wstring GetXml(bool compact) override;
    InterpreterPtr Clone() override;

private:
    struct Field;
    static const Field kFields[];

    /// The root of the full form, or else of the compact form; null when there is neither.
    static const tinyxml2::XMLElement* FindRoot(const tinyxml2::XMLDocument& document);
    /// Sets every field from the elements under the root, those that are missing to their defaults.
    void ReadFields(const tinyxml2::XMLElement& root);

    /// The file types split at their commas; empty until the next match after they have changed.
    std::vector<std::wstring> m_matchCache;
    std::wstring m_displayName;
    std::wstring m_uniqueName;
    std::wstring m_fileTypes;
    std::wstring m_filePaths;
    std::wstring m_progId;
    std::wstring m_interpreterType;
    std::wstring m_nonRegLibrary;
    std::wstring m_setup;
    std::wstring m_preview;
    std::uint16_t m_version = 0;
    std::uint16_t m_validOptions = 0;
    bool m_active = false;
    bool m_safeMode = false;
    bool m_useISFilter = false;
    bool m_allowIFilter = true;
    bool m_searchBinary = true;
    bool m_expensive = false;
};

/// Before the extension, upper-cased, in the unique name of an interpreter that MakeIFilterInterpreter makes.
inline constexpr wchar_t kIFilterNamePrefix[] = L"{2fb04578-f3a5-440c-90b0-4e5940231381}_";

/// Describes an extension that the system's IFilter handler reads.
InterpreterPtr MakeIFilterInterpreter(const std::wstring& extension, bool active);

/// A default interpreter is never the entry for an extension, whatever its file types.
bool IsFoundByFileType(INTERNAL_IFC::IConfigInterpreter& interpreter);

/// The non-empty pieces between the commas, untrimmed.
std::vector<std::wstring> SplitFileTypes(const std::wstring& fileTypes);
