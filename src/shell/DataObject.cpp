#include "shell/DataObject.h"

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "shell/LockedBlock.h"
#include "shell/ShellFolders.h"
#include "shell/com/Object.h"

#include <shlwapi.h>

namespace {

// One format's data, owned.
class Medium {
public:
    Medium() = default;
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    ~Medium() { ReleaseStgMedium(&m_medium); }

    // May be called until it has succeeded once.
    HRESULT Fetch(IDataObject* data, UINT format)
    {
        FORMATETC request{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM fetched{};
        const HRESULT hr = data->GetData(&request, &fetched);
        if (SUCCEEDED(hr)) {
            m_medium = fetched;
        }
        return hr;
    }

    const STGMEDIUM& Get() const { return m_medium; }

private:
    STGMEDIUM m_medium{};
};

// One walk over the names: DragQueryFileW would start from the first again for each.
template <typename Char>
std::vector<std::wstring> ReadNames(const LockedBlock& block, std::size_t offset)
{
    const std::basic_string<Char> list = block.ReadRest<Char>(offset);
    std::vector<std::wstring> names;
    for (std::basic_string_view<Char> rest = list;;) {
        const std::size_t length = rest.find(Char{});
        ThrowUnless(length != rest.npos, CP_E_INVALID_DATA, L"Checking end of file list");
        if (length == 0) {
            return names;
        }
        if constexpr (std::is_same_v<Char, char>) {
            names.push_back(ToWide(CP_ACP, rest.substr(0, length)));
        } else {
            names.emplace_back(rest.substr(0, length));
        }
        rest.remove_prefix(length + 1);
    }
}

// The block is a count, then the offsets of the parent's ID list (index 0) and of each item's.
PCUIDLIST_RELATIVE ReadIdListAt(const LockedBlock& block, std::size_t index)
{
    return block.ReadIdList(block.Read<UINT>(offsetof(CIDA, aoffset) + index * sizeof(UINT)));
}

ComPtr<IShellFolder> BindToParent(const ComPtr<IShellFolder>& desktop, PCUIDLIST_RELATIVE location)
{
    if (ILIsEmpty(location)) {
        return desktop;
    }
    ComPtr<IShellFolder> parent;
    ThrowIfFailed(desktop->BindToObject(location, nullptr, IID_PPV_ARGS(&parent)), L"Binding to folder");
    return parent;
}

std::wstring GetParsingName(IShellFolder* parent, PCUITEMID_CHILD item)
{
    STRRET name{};
    ThrowIfFailed(parent->GetDisplayNameOf(item, SHGDN_FORPARSING, &name), L"Get display name");
    UniqueTaskMem<wchar_t> text;
    ThrowIfFailed(StrRetToStrW(&name, item, text.Put()), L"Getting name buffer");
    return text ? text.Get() : L"";
}

} // namespace

HRESULT GetFilesFromDataObject(IDataObject* data, std::vector<std::wstring>& files)
{
    return CatchAndReport([&] {
        if (!data) {
            return;
        }
        Medium medium;
        if (SUCCEEDED(medium.Fetch(data, CF_HDROP))) {
            ThrowIfFailed(GetFilesFromHDrop(medium.Get(), files), L"Processing HDROP");
            return;
        }
        ThrowIfFailed(medium.Fetch(data, RegisterClipboardFormatW(CFSTR_SHELLIDLIST)),
                      L"Getting shell id list");
        ThrowIfFailed(GetFilesFromShellIdList(medium.Get(), files), L"Processing id list");
    });
}

HRESULT GetFilesFromHDrop(const STGMEDIUM& medium, std::vector<std::wstring>& files)
{
    return CatchAndReport([&] {
        const LockedBlock block(medium);
        ThrowUnless(block, CP_E_INVALID_DATA, L"Checking locked memory");

        const auto header = block.Read<DROPFILES>(0);
        ThrowUnless(header.pFiles >= sizeof(header), CP_E_INVALID_DATA, L"Checking start of file list");
        files =
            header.fWide ? ReadNames<wchar_t>(block, header.pFiles) : ReadNames<char>(block, header.pFiles);
    });
}

HRESULT GetFilesFromShellIdList(const STGMEDIUM& medium, std::vector<std::wstring>& files)
{
    return CatchAndReport([&] {
        const LockedBlock block(medium);
        ThrowUnless(block, CP_E_INVALID_DATA, L"Checking locked data");

        // The shell sees nothing of the block before all of it has been checked.
        const PCUIDLIST_RELATIVE parentLocation = ReadIdListAt(block, 0);
        std::vector<PCUIDLIST_RELATIVE> items;
        for (const auto count = block.Read<UINT>(offsetof(CIDA, cidl)); items.size() < count;) {
            items.push_back(ReadIdListAt(block, items.size() + 1));
        }

        ComPtr<IShellFolder> desktop;
        ThrowIfFailed(SHGetDesktopFolder(&desktop), L"Getting desktop folder");
        const ComPtr<IShellFolder> parent = BindToParent(desktop, parentLocation);
        UniqueIdList computer;
        ThrowIfFailed(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, computer.Put()),
                      L"Getting folder location");

        std::vector<std::wstring> names;
        names.reserve(items.size());
        for (const PCUIDLIST_RELATIVE item : items) {
            const bool isComputer = IsSameItem(desktop->CompareIDs(0, computer.Get(), item));
            std::wstring name = isComputer ? GetComputerFolderText() : GetParsingName(parent.Get(), item);
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        }
        files = std::move(names);
    });
}
