#pragma once

#include <fennick/ByteList.h>
#include <fennick/Stream.h>

/// A stream in memory, of less than 2 GiB, with one position for reading and writing.
class CMemBaseStream : public INTERNAL_IFC::IQXStream {
public:
    /// E_FAIL for a target outside the data. Unlike the other streams, a positive offset counts back from the
    /// end and an unknown origin means the start.
    HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) override;
    virtual int GetSize() const = 0;

    void Rewind() { m_position = 0; }

protected:
    int m_position = 0;
};

class CMemStream final : public CMemBaseStream {
public:
    CMemStream() = default;
    explicit CMemStream(CT_BYTELIST bytes) : m_buffer(std::move(bytes)) {}

    /// The data ends where the write ends: whatever lay beyond is dropped.
    HRESULT Write(const void* data, int length, int* written) override;
    HRESULT Read(void* data, int length, int* read) override;
    int GetSize() const override { return static_cast<int>(m_buffer.size()); }

    const CT_BYTELIST& GetBuffer() const { return m_buffer; }

private:
    CT_BYTELIST m_buffer;
};
