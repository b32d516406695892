#include "store/RegistryStream.h"

#include "runtime/Errors.h"
#include "store/ConfigDocument.h"

CRegistryStream::CRegistryStream(std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> document, std::wstring section,
                                 std::wstring item)
    : m_document(std::move(document)), m_stream(GetBytesOrNone(*m_document, section, item)),
      m_section(std::move(section)), m_item(std::move(item))
{}

CRegistryStream::~CRegistryStream()
{
    if (m_storeOnDestruction) {
        CatchAndReport([&] { Store(); });
    }
}

HRESULT CRegistryStream::Write(const void* data, int length, int* written)
{
    return m_stream.Write(data, length, written);
}

HRESULT CRegistryStream::Read(void* data, int length, int* read)
{
    return m_stream.Read(data, length, read);
}

HRESULT CRegistryStream::Seek(std::int64_t offset, int origin, std::uint64_t* newPosition)
{
    return m_stream.Seek(offset, origin, newPosition);
}

void CRegistryStream::Store()
{
    m_document->SetBinary(m_section, m_item, m_stream.GetBuffer());
}
