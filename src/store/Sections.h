#pragma once

#include "runtime/SipHash.h"
#include "store/Section.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>

/// The sections of a configuration document, in the order in which they were added, so that what walks
/// them, a save above all, meets them in an order that owes nothing to how their names hash. A section that
/// is removed and added again goes to the end. A section keeps its place in memory while it is here, as its
/// items' index requires. Not thread-safe, not even for reads, which remember the section that they found:
/// the document's lock guards it.
class CSections {
public:
    struct Entry {
        std::wstring name;
        CSection items;
    };

    CSections() = default;
    CSections(const CSections& other);
    CSections(CSections&& other) noexcept;
    CSections& operator=(const CSections&) = delete;
    CSections& operator=(CSections&& other) noexcept;
    ~CSections() = default;

    /// Null when the section is absent.
    const CSection* Find(std::wstring_view name) const;
    CSection* Find(std::wstring_view name);
    /// A new, empty section at the end when the name is absent.
    CSection& FindOrAdd(std::wstring_view name);
    /// Room for `count` sections in all, so that a load does not rehash them as it goes.
    void Reserve(std::size_t count);
    /// Gives back what a reserve made room for and did not come, and with `sections` set, what the sections
    /// made room for too.
    void ShrinkToFit(bool sections) noexcept;
    void Erase(std::wstring_view name) noexcept;
    void Clear() noexcept;
    void ClearModified() noexcept;

    bool Contains(std::wstring_view name) const { return m_index.contains(name); }
    std::size_t size() const { return m_entries.size(); }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    using Entries = std::list<Entry>;

    // By a view of the name that the entry holds.
    using Index = boost::unordered_flat_map<std::wstring_view, Entries::iterator, KeyedHash>;

    Entry* Lookup(std::wstring_view name) const;

    Entries m_entries;
    Index m_index;
    // The section found last. Callers read a section's items one after the other, and comparing a name costs
    // less than hashing it.
    mutable Entry* m_last = nullptr;
};
