#pragma once

#include <fennick/Stream.h>

#include <sstream>
#include <string>

/// A stream over a standard string stream, for one pass: write everything, then read it or take the text.
/// No operation fails. Read reports the length asked for, and Seek moves the write position only.
class CStdStringStream final : public INTERNAL_IFC::IQXStream {
public:
    /// Left alone, the standard stream would swallow a lack of memory and drop the rest of the text.
    CStdStringStream() { m_stream.exceptions(std::ios::badbit); }

    HRESULT Write(const void* data, int length, int* written) override;
    HRESULT Read(void* data, int length, int* read) override;
    HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) override;

    std::string GetText() const { return m_stream.str(); }

private:
    std::stringstream m_stream;
};
