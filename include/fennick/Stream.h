#pragma once

#include <windows.h>

#include <cstdint>

namespace INTERNAL_IFC {

/// A stream of bytes, for one thread at a time. The count and position outputs may be null.
class IQXStream {
public:
    virtual ~IQXStream() = default;

    virtual HRESULT Write(const void* data, int length, int* written) = 0;
    /// Reaching the end is no failure; `read` tells how much there was.
    virtual HRESULT Read(void* data, int length, int* read) = 0;
    /// `origin` is STREAM_SEEK_SET (0), STREAM_SEEK_CUR (1) or STREAM_SEEK_END (2).
    virtual HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) = 0;
};

} // namespace INTERNAL_IFC
