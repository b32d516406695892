#pragma once

#include "runtime/Handles.h"

#include <windows.h>

#include <objidl.h>
#include <shtypes.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

/// A storage medium's global memory, locked for a scope. Offsets count bytes and need no alignment; a read
/// that would leave the block throws CP_E_INVALID_DATA.
class LockedBlock {
public:
    explicit LockedBlock(const STGMEDIUM& medium);

    /// False when the medium is no global memory or cannot be locked.
    explicit operator bool() const { return static_cast<bool>(m_locked); }

    template <typename Value>
    Value Read(std::size_t offset) const
    {
        Value value{};
        std::memcpy(&value, From(offset, sizeof(value)).data(), sizeof(value));
        return value;
    }

    /// All whole characters from the offset to the end of the block, NULs included.
    template <typename Char>
    std::basic_string<Char> ReadRest(std::size_t offset) const
    {
        const std::span<const std::byte> bytes = From(offset, 0);
        std::basic_string<Char> text(bytes.size() / sizeof(Char), Char{});
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(Char));
        return text;
    }

    /// Points into the block, in which each of the list's items and its terminator are sure to lie. The lists
    /// of one block cost no more to check, together, than reading the block once, whatever they share.
    PCUIDLIST_RELATIVE ReadIdList(std::size_t offset) const;

private:
    std::span<const std::byte> From(std::size_t offset, std::size_t atLeast) const;

    Unique<HGLOBAL, GlobalUnlock> m_locked;
    std::span<const std::byte> m_bytes;
    // For each offset, whether a whole list is known to start there. Made on the first list's check.
    mutable std::vector<bool> m_listStarts;
};
