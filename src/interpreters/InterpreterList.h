#pragma once

#include "interpreters/Interpreter.h"
#include "interpreters/InterpreterIndex.h"

#include <fennick/Interpreters.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The unique name that no list accepts.
inline constexpr wchar_t kUtf8DefaultInterpreter[] = L"urn:veltrane:interpreters/utf8default";

/// The look-ups are in InterpreterList.cpp, the stored form in InterpreterListStream.cpp and the merges in
/// InterpreterListMerge.cpp.
class CConfigInterpreterList final : public INTERNAL_IFC::IConfigInterpreterList {
public:
    HRESULT Add(const InterpreterPtr& interpreter) override;
    bool HasFileType(const std::wstring& extension) override;
    bool IsFileTypeEnabled(InterpreterPredicate isOfKind, const std::wstring& extension) override;
    HRESULT LoadFromStream(INTERNAL_IFC::IQXStream* stream) override;
    HRESULT SaveToStream(INTERNAL_IFC::IQXStream* stream) override;
    HRESULT OverrideWith(IConfigInterpreterList& stored) override;
    HRESULT OverrideFromStream(INTERNAL_IFC::IQXStream* stream) override;
    HRESULT UpdateFrom(IConfigInterpreterList& other) override;
    int GetCount() override { return static_cast<int>(m_entries.size()); }
    HRESULT FindByUniqueName(const std::wstring& name, InterpreterPtr* out) override;
    HRESULT GetAt(int index, InterpreterPtr* out) override;
    HRESULT AddIFilterInterpreter(const std::wstring& extension, bool active) override;
    bool FindByDisplayName(const std::wstring& name, InterpreterPtr* out) override;
    bool FindByFileType(const std::wstring& extension, InterpreterPtr* out) override;
    bool HasActiveTextExtractor() override { return HasActive(IsTextExtractorInterpreter); }
    bool HasActiveCompositeFile() override { return HasActive(IsCompositeFileInterpreter); }

    /// Adds the description that the stream's next `size` bytes hold, in either XML form. A size outside 1 to
    /// 102400 gives CP_E_INVALID_DATA before anything is read.
    HRESULT AddFromStream(INTERNAL_IFC::IQXStream* stream, std::int64_t size);
    /// The same without a report, for an entry whose failure is only counted, parsed in the caller's
    /// document. It throws only for a lack of memory.
    HRESULT AddFromStreamQuietly(INTERNAL_IFC::IQXStream* stream, std::int64_t size,
                                 tinyxml2::XMLDocument& document);

    /// As OverrideFromStream, but lets `prepare` see the stored list and change this one before the merge.
    HRESULT OverrideFromStream(INTERNAL_IFC::IQXStream* stream,
                               const std::function<void(CConfigInterpreterList& stored)>& prepare);

    /// For adding many IFilter interpreters without a walk each: look the extension up in the index, which
    /// this form of AddIFilterInterpreter keeps up to date.
    InterpreterIndex MakeIndex() const { return InterpreterIndex(m_entries); }
    void AddIFilterInterpreter(const std::wstring& extension, bool active, InterpreterIndex& index);

private:
    bool FindFirst(const InterpreterPredicate& matches, InterpreterPtr* out) const;
    bool HasActive(const InterpreterPredicate& isOfKind) const;
    void SortByDisplayName();
    /// For a stored entry whose unique name this list lacks: its choices go to its file types' entries.
    void PassOnChoices(INTERNAL_IFC::IConfigInterpreter& orphan, InterpreterIndex& index);

    bool m_sorted = false;
    std::vector<InterpreterPtr> m_entries;
};
