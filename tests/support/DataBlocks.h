#pragma once

// Data objects with exactly the bytes that a test wants in them.

#include "explorer-host/Shell.h"

#include <string>
#include <string_view>
#include <vector>

template <typename Value>
std::string BytesOf(const Value& value)
{
    return {reinterpret_cast<const char*>(&value), sizeof(value)};
}

/// The format "Shell IDList Array".
UINT IdListFormat();

/// A well-formed CF_HDROP block. The narrow form takes the low byte of each character.
std::string MakeDropBlock(const std::vector<std::wstring>& names, bool wide = true);

/// A "Shell IDList Array" block: the count, the offsets of the parent's ID list and of each item's, then
/// `lists`. The offsets are given from the start of `lists`.
std::string MakeIdListBlock(const std::vector<UINT>& offsets, std::string_view lists);

/// A copy of what a data object holds in one format.
std::string GetBlock(IDataObject* data, UINT format);

/// Offers one block of global memory in one format, and nothing else. Each medium that it hands out counts as
/// a reference until it is released.
class BlockDataObject final : public ScopedObject<IDataObject> {
public:
    BlockDataObject(UINT format, std::string_view bytes);

    HGLOBAL Memory() const { return m_memory.get(); }

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    UINT m_format;
    std::unique_ptr<void, decltype(&GlobalFree)> m_memory;
};

/// The names in a CF_HDROP block, by asking DragQueryFileW for each one's length and text.
std::vector<std::wstring> AskShellForNames(const BlockDataObject& data);
