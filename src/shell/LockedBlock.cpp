#include "shell/LockedBlock.h"

#include "runtime/Errors.h"

LockedBlock::LockedBlock(const STGMEDIUM& medium)
{
    if (const void* start = medium.tymed == TYMED_HGLOBAL ? GlobalLock(medium.hGlobal) : nullptr) {
        m_locked.Reset(medium.hGlobal);
        m_bytes = {static_cast<const std::byte*>(start), GlobalSize(medium.hGlobal)};
    }
}

PCUIDLIST_RELATIVE LockedBlock::ReadIdList(std::size_t offset) const
{
    // The lists of many items may share their tails, so an offset from which a whole list was found is
    // remembered, and a walk ends where it meets one: each item is walked once however the lists overlap.
    if (m_listStarts.empty()) {
        m_listStarts.resize(m_bytes.size());
    }
    const auto isListStart = [&](std::size_t item) { return item < m_bytes.size() && m_listStarts[item]; };

    // Each item starts with its size, which counts these two bytes as well; a size of 0 ends the list.
    std::size_t end = offset;
    for (USHORT size = 0; !isListStart(end) && (size = Read<USHORT>(end)) != 0; end += size) {
        ThrowUnless(size >= sizeof(size), CP_E_INVALID_DATA, L"Checking id list item size");
    }
    for (std::size_t item = offset; item != end; item += Read<USHORT>(item)) {
        m_listStarts[item] = true;
    }
    m_listStarts[end] = true;
    return reinterpret_cast<PCUIDLIST_RELATIVE>(&m_bytes[offset]);
}

std::span<const std::byte> LockedBlock::From(std::size_t offset, std::size_t atLeast) const
{
    ThrowUnless(offset <= m_bytes.size() && atLeast <= m_bytes.size() - offset, CP_E_INVALID_DATA,
                L"Checking data lies within its block");
    return m_bytes.subspan(offset);
}
