#include "support/DataBlocks.h"

#include "runtime/ScopeExit.h"

#include <shellapi.h>

#include <cstring>

UINT IdListFormat()
{
    return RegisterClipboardFormatW(L"Shell IDList Array");
}

std::string MakeDropBlock(const std::vector<std::wstring>& names, bool wide)
{
    std::wstring list;
    for (const std::wstring& name : names) {
        list.append(name).push_back(L'\0');
    }
    std::string block = BytesOf(DROPFILES{sizeof(DROPFILES), {}, FALSE, wide});
    for (const wchar_t character : list + L'\0') {
        block += wide ? BytesOf(character) : BytesOf(static_cast<char>(character));
    }
    return block;
}

std::string MakeIdListBlock(const std::vector<UINT>& offsets, std::string_view lists)
{
    const auto header = static_cast<UINT>(sizeof(UINT) * (offsets.size() + 1));
    std::string block = BytesOf(static_cast<UINT>(offsets.size() - 1));
    block.reserve(header + lists.size());
    for (const UINT offset : offsets) {
        block += BytesOf(header + offset);
    }
    return block.append(lists);
}

std::string GetBlock(IDataObject* data, UINT format)
{
    FORMATETC request{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    Check(data->GetData(&request, &medium), "getting a data object's block");
    const ScopeExit release([&] {
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    });
    return {static_cast<const char*>(GlobalLock(medium.hGlobal)), GlobalSize(medium.hGlobal)};
}

BlockDataObject::BlockDataObject(UINT format, std::string_view bytes)
    : m_format(format), m_memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size()), GlobalFree)
{
    if (void* start = GlobalLock(Memory())) {
        std::memcpy(start, bytes.data(), bytes.size());
        GlobalUnlock(Memory());
    }
}

HRESULT BlockDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (format->cfFormat != m_format) {
        return DV_E_FORMATETC;
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = Memory();
    return QueryInterface(IID_PPV_ARGS(&medium->pUnkForRelease));
}

std::vector<std::wstring> AskShellForNames(const BlockDataObject& data)
{
    const auto drop = static_cast<HDROP>(data.Memory());
    std::vector<std::wstring> names(DragQueryFileW(drop, UINT_MAX, nullptr, 0));
    for (UINT i = 0; i < names.size(); ++i) {
        names[i].resize(DragQueryFileW(drop, i, nullptr, 0));
        DragQueryFileW(drop, i, names[i].data(), static_cast<UINT>(names[i].size() + 1));
    }
    return names;
}
