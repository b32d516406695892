#include "interpreters/InterpreterIndex.h"

using INTERNAL_IFC::IConfigInterpreter;

InterpreterIndex::InterpreterIndex(const std::vector<InterpreterPtr>& entries)
{
    for (const InterpreterPtr& entry : entries) {
        Append(*entry);
    }
}

void InterpreterIndex::Append(IConfigInterpreter& entry)
{
    const std::size_t position = m_fileTypes.size();
    m_byUniqueName.try_emplace(entry.GetUniqueName(), position);
    m_fileTypes.emplace_back();
    Replace(position, entry);
}

void InterpreterIndex::Replace(std::size_t position, IConfigInterpreter& entry)
{
    std::wstring& fileTypes = m_fileTypes[position];
    for (const std::wstring& extension : SplitFileTypes(fileTypes)) {
        m_byExtension[extension].erase(position);
    }
    fileTypes = IsFoundByFileType(entry) ? entry.GetFileTypes() : L"";
    for (const std::wstring& extension : SplitFileTypes(fileTypes)) {
        m_byExtension[extension].insert(position);
    }
}

std::optional<std::size_t> InterpreterIndex::FindByUniqueName(const std::wstring& name) const
{
    const auto found = m_byUniqueName.find(name);
    if (found == m_byUniqueName.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::size_t> InterpreterIndex::FindByFileType(const std::wstring& extension) const
{
    const auto found = m_byExtension.find(extension);
    if (found == m_byExtension.end() || found->second.empty()) {
        return std::nullopt;
    }
    return *found->second.begin();
}
