#include "stream/MemStream.h"

#include "stream/OptionalOutput.h"

#include <algorithm>

HRESULT CMemBaseStream::Seek(std::int64_t offset, int origin, std::uint64_t* newPosition)
{
    const std::int64_t distance = static_cast<std::int32_t>(offset);
    const std::int64_t target = origin == STREAM_SEEK_SET   ? distance
                                : origin == STREAM_SEEK_CUR ? m_position + distance
                                : origin == STREAM_SEEK_END ? GetSize() - distance
                                                            : 0;
    if (target < 0 || target > GetSize()) {
        return E_FAIL;
    }
    m_position = static_cast<int>(target);
    SetIfWanted(newPosition, target);
    return S_OK;
}

HRESULT CMemStream::Write(const void* data, int length, int* written)
{
    if (length > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_buffer.resize(static_cast<std::size_t>(m_position));
        m_buffer.insert(m_buffer.end(), bytes, bytes + length);
        m_position = GetSize();
    }
    SetIfWanted(written, length);
    return S_OK;
}

HRESULT CMemStream::Read(void* data, int length, int* read)
{
    const int count = std::clamp(length, 0, GetSize() - m_position);
    std::copy_n(m_buffer.begin() + m_position, count, static_cast<unsigned char*>(data));
    m_position += count;
    SetIfWanted(read, count);
    return S_OK;
}
