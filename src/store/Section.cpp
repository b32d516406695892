#include "store/Section.h"

#include <algorithm>
#include <utility>

CSection::CSection() : m_index(0, ByName{&m_items}, ByName{&m_items}) {}

CSection::CSection(const CSection& other)
    : m_items(other.m_items), m_index(0, ByName{&m_items}, ByName{&m_items})
{
    IndexAllWhenMany();
}

std::size_t CSection::PositionOf(std::wstring_view name) const
{
    if (IsIndexed()) {
        const auto found = m_index.find(name);
        return found != m_index.end() ? found->position : m_items.size();
    }
    const auto found = std::ranges::find(m_items, name, &CData::Name);
    return static_cast<std::size_t>(found - m_items.begin());
}

const CData* CSection::Find(std::wstring_view name) const
{
    const std::size_t position = PositionOf(name);
    return position != m_items.size() ? &m_items[position] : nullptr;
}

CData& CSection::FindOrAdd(std::wstring_view name)
{
    const std::size_t position = PositionOf(name);
    return position != m_items.size() ? m_items[position] : Add(CData(name));
}

// In an index, the item goes to the end first, so that its name is hashed once, for the look-up and the
// insertion.
void CSection::Put(CData&& item)
{
    if (!IsIndexed()) {
        if (const std::size_t position = PositionOf(item.Name()); position != m_items.size()) {
            m_items[position] = std::move(item);
        } else {
            Add(std::move(item));
        }
        return;
    }
    m_items.push_back(std::move(item));
    if (const auto [slot, isNew] = IndexLast(); !isNew) {
        m_items[slot->position] = std::move(m_items.back());
        m_items.pop_back();
    }
}

void CSection::Erase(std::wstring_view name) noexcept
{
    std::size_t position = 0;
    if (IsIndexed()) {
        const auto found = m_index.find(name);
        if (found == m_index.end()) {
            return;
        }
        position = found->position;
        m_index.erase(found);
    } else if (position = PositionOf(name); position == m_items.size()) {
        return;
    }
    // The last item takes the place, so nothing is moved but it, and the index is not rehashed.
    if (position + 1 != m_items.size()) {
        if (IsIndexed()) {
            m_index.find(m_items.back().Name())->position = static_cast<std::uint32_t>(position);
        }
        m_items[position] = std::move(m_items.back());
    }
    m_items.pop_back();
}

void CSection::Reserve(std::size_t count)
{
    m_items.reserve(count);
    if (count > kUnindexed) {
        m_index.reserve(count);
    }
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
    if (IsIndexed()) {
        IndexLast();
    } else {
        try {
            IndexAllWhenMany();
        } catch (...) {
            m_index.clear();
            m_items.pop_back();
            throw;
        }
    }
    return m_items.back();
}

void CSection::IndexAllWhenMany()
{
    if (m_items.size() > kUnindexed) {
        // Only the reserve can fail, before anything is in the index.
        m_index.reserve(m_items.size());
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_index.insert(Slot{static_cast<std::uint32_t>(i)});
        }
    }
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
