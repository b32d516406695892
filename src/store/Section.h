#pragma once

#include "runtime/SipHash.h"
#include "store/Data.h"

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

/// The items of one section of a configuration document. They lie side by side in the order they were added,
/// except that a removed item's place goes to the last one, so a walk over them reads memory in order; once
/// they have been more than a few, an index by name lies beside them. Not thread-safe: the document's lock
/// guards it.
class CSection {
public:
    CSection();
    CSection(const CSection& other);
    // The index refers to this very object's items, so a copy builds its own and is never assigned over.
    CSection& operator=(const CSection&) = delete;
    ~CSection() = default;

    /// Null when the item is absent.
    const CData* Find(std::wstring_view name) const;
    /// A new item when the name is absent.
    CData& FindOrAdd(std::wstring_view name);
    /// Adds the item or replaces the one of the same name.
    void Put(CData&& item);
    void Erase(std::wstring_view name) noexcept;
    /// Room for `count` items in all, so that a load neither moves nor rehashes them as it goes.
    void Reserve(std::size_t count);
    /// Gives back what a reserve made room for and did not come: room for more than twice the items.
    void ShrinkToFit() noexcept;
    void ClearModified() noexcept;

    std::size_t size() const { return m_items.size(); }
    std::span<const CData> Items() const { return m_items; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    // Most sections hold one item or a few: the first lies in the section itself, which spares an allocation
    // for each of them.
    using ItemStore = boost::container::small_vector<CData, 1>;

    // The position can change under the slot because it does not take part in the slot's hash: the hash is
    // that of the name of the item there, which moves with the item.
    struct Slot {
        mutable std::uint32_t position;
    };

    // Hashes and compares slots and names by the names; both the index's hasher and its equality.
    struct ByName {
        using is_transparent = void;
        using is_avalanching = KeyedHash::is_avalanching;

        std::wstring_view NameOf(Slot slot) const { return (*items)[slot.position].Name(); }
        static std::wstring_view NameOf(std::wstring_view name) { return name; }
        std::size_t operator()(const auto& key) const { return KeyedHash()(NameOf(key)); }
        bool operator()(const auto& a, const auto& b) const { return NameOf(a) == NameOf(b); }

        const ItemStore* items;
    };

    using Index = boost::unordered_flat_set<Slot, ByName, ByName>;

    /// A section gets its index when it grows past this many items, and keeps it until it is emptied, so that
    /// it is not built again and again around the line. Without one, the items are found by comparing their
    /// names in turn, which costs less than hashing the name while they are this few, even where the names
    /// share all but their last characters; from five or six such names on, the hash is cheaper.
    static constexpr std::size_t kUnindexed = 4;

    bool IsIndexed() const { return !m_index.empty(); }
    /// For a name that is absent.
    CData& Add(CData&& item);
    /// Indexes every item, once they are too many to compare in turn.
    void IndexAllWhenMany();
    /// Indexes the last item. When its name is there already, the slot of that name comes back, and the last
    /// item is left for the caller to take away. Takes the last item away when it fails.
    std::pair<Index::iterator, bool> IndexLast();

    ItemStore m_items;
    Index m_index;
};
