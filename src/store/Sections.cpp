#include "store/Sections.h"

#include <new>
#include <utility>

CSections::CSections(const CSections& other)
{
    m_index.reserve(other.size());
    for (const Entry& entry : other.m_entries) {
        const auto added = m_entries.insert(m_entries.end(), entry);
        m_index.emplace(added->name, added);
    }
}

CSections::CSections(CSections&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(std::move(other.m_index)),
      m_last(std::exchange(other.m_last, nullptr))
{}

CSections& CSections::operator=(CSections&& other) noexcept
{
    m_entries = std::move(other.m_entries);
    m_index = std::move(other.m_index);
    m_last = std::exchange(other.m_last, nullptr);
    return *this;
}

const CSection* CSections::Find(std::wstring_view name) const
{
    const Entry* entry = Lookup(name);
    return entry ? &entry->items : nullptr;
}

CSection* CSections::Find(std::wstring_view name)
{
    Entry* entry = Lookup(name);
    return entry ? &entry->items : nullptr;
}

CSection& CSections::FindOrAdd(std::wstring_view name)
{
    if (Entry* entry = Lookup(name)) {
        return entry->items;
    }
    const auto added = m_entries.emplace(m_entries.end(), std::wstring(name), CSection());
    try {
        m_index.emplace(added->name, added);
    } catch (...) {
        m_entries.erase(added);
        throw;
    }
    return added->items;
}

void CSections::Reserve(std::size_t count)
{
    m_index.reserve(count);
}

void CSections::ShrinkToFit(bool sections) noexcept
{
    if (sections) {
        for (Entry& entry : m_entries) {
            entry.items.ShrinkToFit();
        }
    }
    try {
        // Only when the index has twice the least room for its sections, or more.
        m_index.rehash(0);
    } catch (const std::bad_alloc&) {
        // The room stays, and everything in it is as it was.
    }
}

void CSections::Erase(std::wstring_view name) noexcept
{
    if (const auto found = m_index.find(name); found != m_index.end()) {
        const Entries::iterator entry = found->second;
        m_last = m_last == &*entry ? nullptr : m_last;
        m_index.erase(found);
        m_entries.erase(entry);
    }
}

void CSections::Clear() noexcept
{
    m_last = nullptr;
    m_index.clear();
    // An empty index gives its room back without taking other room.
    m_index.rehash(0);
    m_entries.clear();
}

void CSections::ClearModified() noexcept
{
    for (Entry& entry : m_entries) {
        entry.items.ClearModified();
    }
}

CSections::Entry* CSections::Lookup(std::wstring_view name) const
{
    if (m_last && m_last->name == name) {
        return m_last;
    }
    const auto found = m_index.find(name);
    if (found == m_index.end()) {
        return nullptr;
    }
    m_last = &*found->second;
    return m_last;
}
