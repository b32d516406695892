#include "store/Section.h"

#include <utility>

CSection::CSection() : m_index(0, ByName{&m_items}, ByName{&m_items}) {}

CSection::CSection(const CSection& other)
    : m_items(other.m_items), m_index(0, ByName{&m_items}, ByName{&m_items})
{
    m_index.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_index.insert(Slot{static_cast<std::uint32_t>(i)});
    }
}

const CData* CSection::Find(std::wstring_view name) const
{
    const auto found = m_index.find(name);
    return found != m_index.end() ? &m_items[found->position] : nullptr;
}

CData& CSection::FindOrAdd(std::wstring_view name)
{
    const auto found = m_index.find(name);
    return found != m_index.end() ? m_items[found->position] : Add(CData(name));
}

// The item goes to the end first, so that its name is hashed once, for the look-up and the insertion.
void CSection::Put(CData&& item)
{
    m_items.push_back(std::move(item));
    if (const auto [slot, isNew] = IndexLast(); !isNew) {
        m_items[slot->position] = std::move(m_items.back());
        m_items.pop_back();
    }
}

void CSection::Erase(std::wstring_view name) noexcept
{
    const auto found = m_index.find(name);
    if (found == m_index.end()) {
        return;
    }
    const std::uint32_t position = found->position;
    m_index.erase(found);
    // The last item takes the place, so nothing is moved but it, and the index is not rehashed.
    if (position + 1 != m_items.size()) {
        const auto last = m_index.find(m_items.back().Name());
        m_items[position] = std::move(m_items.back());
        last->position = position;
    }
    m_items.pop_back();
}

void CSection::Reserve(std::size_t count)
{
    m_items.reserve(count);
    m_index.reserve(count);
}

void CSection::ClearModified() noexcept
{
    for (CData& item : m_items) {
        item.modified = false;
    }
}

CData& CSection::Add(CData&& item)
{
    m_items.push_back(std::move(item));
    IndexLast();
    return m_items.back();
}

std::pair<CSection::Index::iterator, bool> CSection::IndexLast()
{
    try {
        return m_index.insert(Slot{static_cast<std::uint32_t>(m_items.size() - 1)});
    } catch (...) {
        m_items.pop_back();
        throw;
    }
}
