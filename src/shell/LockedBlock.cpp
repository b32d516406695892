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
    // Each item starts with its size, which counts these two bytes as well; a size of 0 ends the list.
    for (std::size_t item = offset; Read<USHORT>(item) != 0;) {
        const auto size = Read<USHORT>(item);
        ThrowUnless(size >= sizeof(size), CP_E_INVALID_DATA, L"Checking id list item size");
        item += size;
    }
    return reinterpret_cast<PCUIDLIST_RELATIVE>(&m_bytes[offset]);
}

std::span<const std::byte> LockedBlock::From(std::size_t offset, std::size_t atLeast) const
{
    ThrowUnless(offset <= m_bytes.size() && atLeast <= m_bytes.size() - offset, CP_E_INVALID_DATA,
                L"Checking data lies within its block");
    return m_bytes.subspan(offset);
}
