#pragma once

// Turning the shell's folders into the texts that the main application searches.

#include "runtime/Handles.h"

#include <shlobj.h>

#include <string>

using UniqueIdList = UniqueTaskMem<ITEMIDLIST>;

/// For the result of IShellFolder::CompareIDs.
inline bool IsSameItem(HRESULT comparison)
{
    return SUCCEEDED(comparison) && HRESULT_CODE(comparison) == 0;
}

/// What stands for the Computer folder, which has no path: its name in the user's language.
std::wstring GetComputerFolderText();

/// Empty for an item outside the file system.
std::wstring GetFileSystemPath(PCIDLIST_ABSOLUTE item);

/// The text of the folder that the site's window shows. A site that shows none is reported.
HRESULT GetExplorerCurrentFolder(IUnknown* site, std::wstring* out);
