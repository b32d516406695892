#include "interpreters/InterpreterList.h"

#include "runtime/Text.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>

HRESULT CConfigInterpreterList::Add(const InterpreterPtr& interpreter)
{
    if (interpreter->GetUniqueName() != kUtf8DefaultInterpreter) {
        m_entries.push_back(interpreter);
        m_sorted = false;
    }
    return S_OK;
}

HRESULT CConfigInterpreterList::AddIFilterInterpreter(const std::wstring& extension, bool active)
{
    return HasFileType(extension) ? S_OK : Add(MakeIFilterInterpreter(extension, active));
}

void CConfigInterpreterList::AddIFilterInterpreter(const std::wstring& extension, bool active,
                                                   InterpreterIndex& index)
{
    const InterpreterPtr added = MakeIFilterInterpreter(extension, active);
    Add(added);
    index.Append(*added);
}

HRESULT CConfigInterpreterList::GetAt(int index, InterpreterPtr* out)
{
    if (index < 0 || index >= GetCount()) {
        return E_INVALIDARG;
    }
    if (!m_sorted) {
        SortByDisplayName();
    }
    *out = m_entries[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT CConfigInterpreterList::FindByUniqueName(const std::wstring& name, InterpreterPtr* out)
{
    return FindFirst([&](const auto& entry) { return entry->GetUniqueName() == name; }, out) ? S_OK : S_FALSE;
}

bool CConfigInterpreterList::FindByDisplayName(const std::wstring& name, InterpreterPtr* out)
{
    return FindFirst([&](const auto& entry) { return boost::iequals(entry->GetDisplayName(), name); }, out);
}

bool CConfigInterpreterList::FindByFileType(const std::wstring& extension, InterpreterPtr* out)
{
    return FindFirst(
        [&](const auto& entry) { return entry->MatchesFileType(extension) && IsFoundByFileType(*entry); },
        out);
}

bool CConfigInterpreterList::HasFileType(const std::wstring& extension)
{
    InterpreterPtr entry;
    return FindByFileType(extension, &entry);
}

bool CConfigInterpreterList::IsFileTypeEnabled(InterpreterPredicate isOfKind, const std::wstring& extension)
{
    InterpreterPtr entry;
    return FindByFileType(extension, &entry) && isOfKind(entry) && entry->IsActive();
}

bool CConfigInterpreterList::FindFirst(const InterpreterPredicate& matches, InterpreterPtr* out) const
{
    const auto found = std::ranges::find_if(m_entries, std::cref(matches));
    if (found == m_entries.end()) {
        return false;
    }
    *out = *found;
    return true;
}

bool CConfigInterpreterList::HasActive(const InterpreterPredicate& isOfKind) const
{
    return std::ranges::any_of(m_entries,
                               [&](const auto& entry) { return entry->IsActive() && isOfKind(entry); });
}

void CConfigInterpreterList::SortByDisplayName()
{
    // A name comes as a copy, so each is asked for once rather than at every comparison.
    struct Named {
        std::wstring name;
        InterpreterPtr entry;
    };
    std::vector<Named> named;
    named.reserve(m_entries.size());
    for (const InterpreterPtr& entry : m_entries) {
        named.push_back({entry->GetDisplayName(), entry});
    }

    std::ranges::stable_sort(named, LessNoCase, &Named::name);
    std::ranges::transform(named, m_entries.begin(), &Named::entry);
    m_sorted = true;
}
