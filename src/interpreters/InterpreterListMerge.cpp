// Laying a stored list over the default list, and bringing a list's membership up to date.

#include "interpreters/InterpreterIndex.h"
#include "interpreters/InterpreterList.h"
#include "runtime/Errors.h"
#include "stream/MemStream.h"

#include <algorithm>
#include <iterator>
#include <set>

using INTERNAL_IFC::IConfigInterpreter;
using INTERNAL_IFC::IConfigInterpreterList;

namespace {

InterpreterPtr GetForMerging(IConfigInterpreterList& list, int index)
{
    InterpreterPtr entry;
    ThrowIfFailed(list.GetAt(index, &entry), L"Getting config for merging");
    return entry;
}

std::set<std::wstring> UniqueNames(const std::vector<InterpreterPtr>& entries)
{
    std::set<std::wstring> names;
    for (const InterpreterPtr& entry : entries) {
        names.insert(entry->GetUniqueName());
    }
    return names;
}

// The fields that the plug-in decides; the others are the user's.
void CopyDefinition(IConfigInterpreter& from, IConfigInterpreter& to)
{
    to.SetDisplayName(from.GetDisplayName());
    to.SetProgId(from.GetProgId());
    to.SetInterpreterType(from.GetInterpreterType());
    to.SetNonRegLibrary(from.GetNonRegLibrary());
    to.SetSetup(from.GetSetup());
    to.SetPreview(from.GetPreview());
    to.SetFilePaths(from.GetFilePaths());
    to.SetVersion(from.GetVersion());
    to.SetValidOptions(from.GetValidOptions());
    to.SetAllowIFilter(from.AllowIFilter());
}

} // namespace

HRESULT CConfigInterpreterList::OverrideWith(IConfigInterpreterList& stored)
{
    if (&stored == this) {
        // Visiting the list sorts it, and each entry would take its values from itself. Entries that share a
        // unique name would take each other's place, so they are left alone.
        if (!m_sorted) {
            SortByDisplayName();
        }
        return S_OK;
    }
    return CatchAndReport([&] {
        InterpreterIndex index = MakeIndex();
        for (int i = 0; i < stored.GetCount(); ++i) {
            const InterpreterPtr entry = GetForMerging(stored, i);
            if (const auto position = index.FindByUniqueName(entry->GetUniqueName())) {
                CopyDefinition(*m_entries[*position], *entry);
                m_entries[*position] = entry;
                index.Replace(*position, *entry);
            } else {
                PassOnChoices(*entry, index);
            }
        }
    });
}

void CConfigInterpreterList::PassOnChoices(IConfigInterpreter& orphan, InterpreterIndex& index)
{
    const std::wstring fileTypes = orphan.GetFileTypes();
    std::set<std::size_t> owners;
    for (const std::wstring& extension : SplitFileTypes(fileTypes)) {
        if (const auto owner = index.FindByFileType(extension)) {
            owners.insert(*owner);
        } else if (orphan.IsActive()) {
            AddIFilterInterpreter(extension, /*active=*/true, index);
        }
    }

    const bool wasIFilter = HasTypeToken(orphan, L"ifilter");
    for (const std::size_t owner : owners) {
        m_entries[owner]->SetActive(orphan.IsActive());
        if (wasIFilter && index.FileTypesAt(owner) == fileTypes) {
            m_entries[owner]->SetUseISFilter(true);
        }
    }
}

HRESULT CConfigInterpreterList::OverrideFromStream(INTERNAL_IFC::IQXStream* stream)
{
    return OverrideFromStream(stream, [](CConfigInterpreterList& /*stored*/) {});
}

HRESULT
CConfigInterpreterList::OverrideFromStream(INTERNAL_IFC::IQXStream* stream,
                                           const std::function<void(CConfigInterpreterList&)>& prepare)
{
    return CatchAndReport([&] {
        CConfigInterpreterList stored;
        ThrowIfFailed(stored.LoadFromStream(stream), L"Loading override stream");
        prepare(stored);
        ThrowIfFailed(OverrideWith(stored), L"Overriding with stream loaded config");
    });
}

HRESULT CConfigInterpreterList::UpdateFrom(IConfigInterpreterList& other)
{
    return CatchAndReport([&] {
        // Through the stored form, which makes new objects and leaves the other list's order alone.
        CMemStream stream;
        ThrowIfFailed(other.SaveToStream(&stream), L"Saving override list");
        stream.Rewind();
        CConfigInterpreterList copy;
        ThrowIfFailed(copy.LoadFromStream(&stream), L"Loading update stream");

        const std::set<std::wstring> wanted = UniqueNames(copy.m_entries);
        std::vector<InterpreterPtr> kept;
        std::ranges::copy_if(m_entries, std::back_inserter(kept),
                             [&](const auto& entry) { return wanted.contains(entry->GetUniqueName()); });
        m_entries = std::move(kept);

        std::set<std::wstring> present = UniqueNames(m_entries);
        for (int i = 0; i < copy.GetCount(); ++i) {
            if (const InterpreterPtr entry = GetForMerging(copy, i);
                present.insert(entry->GetUniqueName()).second) {
                Add(entry);
            }
        }
    });
}
