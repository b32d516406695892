#pragma once

// The containers inside CLanguageMgr. Its lock guards them.

#include "language/LanguageMgr.h"
#include "runtime/SipHash.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <memory>
#include <string>

/// Texts by index. Several entries, also of different lists, may share one text. Only the entries in use take
/// memory.
class CLanguageMgr::CStringPtrList {
public:
    static constexpr int kMaxIndex = 99999;

    /// Null when the entry is empty.
    const std::wstring* Find(int index) const
    {
        const auto entry = m_entries.find(index);
        return entry != m_entries.end() ? entry->second.get() : nullptr;
    }

    /// `index` must lie in 0 to kMaxIndex; `text` may be empty.
    void Set(int index, std::shared_ptr<std::wstring> text) { Entry(index) = std::move(text); }

    /// Gives an empty entry a new, empty text. An empty pointer for an index outside 0 to kMaxIndex.
    std::shared_ptr<std::wstring> GetOrCreate(int index)
    {
        if (index < 0 || index > kMaxIndex) {
            return nullptr;
        }
        std::shared_ptr<std::wstring>& text = Entry(index);
        if (!text) {
            text = std::make_shared<std::wstring>();
        }
        return text;
    }

    /// Empties the entries from index `count` on.
    void CutTo(int count)
    {
        if (m_end <= count) {
            return;
        }
        // A new table, because erasing would keep the large one, for every later cut to walk again.
        Entries kept;
        for (const auto& entry : m_entries) {
            if (entry.first < count) {
                kept.insert(entry);
            }
        }
        m_entries = std::move(kept);
        m_end = count;
    }

private:
    using Entries = boost::unordered_flat_map<int, std::shared_ptr<std::wstring>, KeyedHash>;

    std::shared_ptr<std::wstring>& Entry(int index)
    {
        m_end = std::max(m_end, index + 1);
        return m_entries[index];
    }

    Entries m_entries;
    /// Above every index in use.
    int m_end = 0;
};

/// A dialog or a menu.
class CLanguageMgr::CResData {
public:
    /// Among the strings.
    static constexpr int kCaptionIndex = 0;
    /// Among the extras.
    static constexpr int kMaxGrowIndex = 1;

    CStringPtrList& GetStrings() { return m_strings; }
    CStringPtrList& GetExtras() { return m_extras; }

private:
    CStringPtrList m_strings;
    CStringPtrList m_extras;
};
