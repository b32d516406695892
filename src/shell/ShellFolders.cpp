/*
 * Finds the folder that an Explorer window shows and turns it into text. The path runs from the
 * window's site through its service provider and folder view to an ID list, which is compared with
 * that of the Computer folder. A match gives the localised name, anything else the file system
 * path. Failed steps on the way to the ID list throw, and GetExplorerCurrentFolder turns that into
 * its result.
 */
#include "shell/ShellFolders.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "shell/com/Object.h"

namespace {

constexpr int kComputerStringId = 5;
constexpr DWORD kPathBufferLength = 32770;

UniqueIdList GetShownFolder(IUnknown* site)
{
    ComPtr<IServiceProvider> services;
    ThrowIfFailed(site->QueryInterface(IID_PPV_ARGS(&services)), L"Getting service provider ifc");

    ComPtr<IFolderView> view;
    ThrowIfFailed(services->QueryService(IID_IFolderView, IID_PPV_ARGS(&view)),
                  L"Querying service provider for IID_IFolderView");

    ComPtr<IPersistFolder2> folder;
    ThrowIfFailed(view->GetFolder(IID_PPV_ARGS(&folder)), L"Getting persist information");

    // A folder that has not been initialised yet succeeds without an ID list.
    UniqueIdList location;
    const HRESULT hr = folder->GetCurFolder(location.Put());
    // A success without a list becomes E_FAIL, so the caller can rely on a list that is not null.
    ThrowIfFailed(SUCCEEDED(hr) && !location ? E_FAIL : hr, L"Getting current folder");
    return location;
}

} // namespace

std::wstring GetComputerFolderText()
{
    return GetLanguageString(kComputerStringId);
}

std::wstring GetFileSystemPath(PCIDLIST_ABSOLUTE item)
{
    std::wstring path(kPathBufferLength, L'\0');
    if (!SHGetPathFromIDListEx(item, path.data(), kPathBufferLength, GPFIDL_DEFAULT)) {
        return {};
    }
    // The string still has the full buffer length here. Uncut, it would carry the NULs after the
    // path into every comparison and concatenation.
    CutAtNul(path);
    return path;
}

HRESULT GetExplorerCurrentFolder(IUnknown* site, std::wstring* out)
{
    return CatchAndReport([&] {
        const UniqueIdList shown = GetShownFolder(site);

        ComPtr<IShellFolder> desktop;
        UniqueIdList computer;
        // Without the desktop or the Computer folder's ID list, the shown folder is treated like
        // any other and only its path is tried.
        const bool canCompare =
            SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
            SUCCEEDED(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, computer.Put()));
        const HRESULT hr = canCompare ? desktop->CompareIDs(0, computer.Get(), shown.Get()) : S_OK;

        *out = canCompare && IsSameItem(hr) ? GetComputerFolderText() : GetFileSystemPath(shown.Get());
        // The comparison's own code is passed on. A different folder gives a success code other
        // than S_OK, so callers have to test with SUCCEEDED.
        return hr;
    });
}
