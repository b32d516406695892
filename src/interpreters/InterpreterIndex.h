#pragma once

#include "interpreters/Interpreter.h"
#include "runtime/Text.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// Gives the positions that a list's own look-ups would find, without walking the list. A merge needs it: one
/// stored entry can name tens of thousands of file types. A list cannot keep one, because its callers change
/// its descriptions behind its back.
class InterpreterIndex {
public:
    explicit InterpreterIndex(const std::vector<InterpreterPtr>& entries);

    void Append(INTERNAL_IFC::IConfigInterpreter& entry);
    /// The new entry has the unique name of the old one.
    void Replace(std::size_t position, INTERNAL_IFC::IConfigInterpreter& entry);

    std::optional<std::size_t> FindByUniqueName(const std::wstring& name) const;
    std::optional<std::size_t> FindByFileType(const std::wstring& extension) const;
    /// Calls `visit` with each file type by which an entry is found; of those that differ only in case, with
    /// one.
    template <typename Visit>
    void ForEachFileType(const Visit& visit) const
    {
        for (const auto& [extension, positions] : m_byExtension) {
            if (!positions.empty()) {
                visit(extension);
            }
        }
    }
    /// Spares the copy that the entry itself would make.
    const std::wstring& FileTypesAt(std::size_t position) const { return m_fileTypes[position]; }

private:
    std::map<std::wstring, std::size_t> m_byUniqueName;
    std::map<std::wstring, std::set<std::size_t>, decltype(&LessNoCase)> m_byExtension{LessNoCase};
    /// By position; empty for an entry that is never found by file type.
    std::vector<std::wstring> m_fileTypes;
};
