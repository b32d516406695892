#include "stream/StringStream.h"

#include "stream/OptionalOutput.h"

HRESULT CStdStringStream::Write(const void* data, int length, int* written)
{
    if (length > 0) {
        m_stream.write(static_cast<const char*>(data), length);
    }
    SetIfWanted(written, length);
    return S_OK;
}

HRESULT CStdStringStream::Read(void* data, int length, int* read)
{
    if (length > 0) {
        m_stream.read(static_cast<char*>(data), length);
    }
    SetIfWanted(read, length);
    return S_OK;
}

HRESULT CStdStringStream::Seek(std::int64_t offset, int origin, std::uint64_t* newPosition)
{
    m_stream.seekp(offset, origin == STREAM_SEEK_SET   ? std::ios::beg
                           : origin == STREAM_SEEK_END ? std::ios::end
                                                       : std::ios::cur);
    SetIfWanted(newPosition, std::streamoff{m_stream.tellp()});
    return S_OK;
}
