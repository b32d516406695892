#include "store/Section.h"

#include <algorithm>
#include <utility>

namespace {

// By comparing the names in turn: null when the name is absent.
template <typename Items>
auto* FindByComparing(Items& items, std::wstring_view name)
{
    const auto found = std::ranges::find(items, name, &CData::Name);
    return found != items.end() ? &*found : nullptr;
}

} // namespace

CSection::CSection() : m_index(0, ByName{&m_items}, ByName{&m_items}) {}

CSection::CSection(const CSection& other)
    : m_items(other.m_items), m_index(0, ByName{&m_items}, ByName{&m_items})
{
    IndexAllWhenMany();
}

// Each way goes straight to the item: a position that is then checked against the count costs a look-up in
// an index nearly as much again.
const CData* CSection::Find(std::wstring_view name) const
{
    if (IsIndexed()) {
        const auto found = m_index.find(name);
        return found != m_index.end() ? &m_items[found->position] : nullptr;
    }
    return FindByComparing(m_items, name);
}

CData& CSection::FindOrAdd(std::wstring_view name)
{
    if (IsIndexed()) {
        const auto found = m_index.find(name);
        return found != m_index.end() ? m_items[found->position] : Add(CData(name));
    }
    CData* found = FindByComparing(m_items, name);
    return found ? *found : Add(CData(name));
}

// In an index, the item goes to the end first, so that its name is hashed once, for the look-up and the
// insertion.
void CSection::Put(CData&& item)
{
    if (!IsIndexed()) {
        if (CData* found = FindByComparing(m_items, item.Name())) {
            *found = std::move(item);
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
    } else if (const CData* found = FindByComparing(m_items, name)) {
        position = static_cast<std::size_t>(found - m_items.data());
    } else {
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

void CSection::ShrinkToFit() noexcept
{
    try {
        // Growing leaves less room than this; only a reserve leaves more. An empty store is left alone, as
        // the small vector would lose the room inside the section.
        if (!m_items.empty() && m_items.capacity() > 2 * m_items.size()) {
            m_items.shrink_to_fit();
        }
        // At twice the least room for its slots, or more: an empty index gives all of it back.
        m_index.rehash(0);
    } catch (...) {
        // Only room can be wanting here. It stays, and everything in it is as it was.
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
