#pragma once

#include "stream/MemStream.h"

#include <fennick/ConfigData.h>
#include <fennick/Stream.h>

#include <memory>
#include <string>

/// One byte-list item of a configuration document as a stream. It works on a copy, starting at position 0,
/// and stores the copy back when it is destroyed.
class CRegistryStream final : public INTERNAL_IFC::IQXStream {
public:
    CRegistryStream(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> document, std::wstring section,
                    std::wstring item);
    CRegistryStream(const CRegistryStream&) = delete;
    CRegistryStream& operator=(const CRegistryStream&) = delete;
    ~CRegistryStream() override;

    /// The item ends where the write ends.
    HRESULT Write(const void* data, int length, int* written) override;
    HRESULT Read(void* data, int length, int* read) override;
    HRESULT Seek(std::int64_t offset, int origin, std::uint64_t* newPosition) override;
    int GetSize() const { return m_stream.GetSize(); }

    /// Stores the copy now, and throws when that fails, which the destructor could only report.
    void Store();
    /// Keeps the destructor from storing: for a reader, which must not undo another thread's write, and for a
    /// writer that has failed.
    void Discard() { m_storeOnDestruction = false; }

private:
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> m_document;
    CMemStream m_stream;
    std::wstring m_section;
    std::wstring m_item;
    bool m_storeOnDestruction = true;
};
