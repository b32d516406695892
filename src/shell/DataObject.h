#pragma once

// Reading the selected items out of a data object. Its memory may come from any program, so no count, offset
// or size in it is trusted: a block that does not hold what it announces fails with CP_E_INVALID_DATA. What
// an ID list's items mean is left to the shell. Each function replaces what `files` holds, or reports its
// failure and leaves it.

#include <windows.h>

#include <objidl.h>

#include <string>
#include <vector>

/// From CF_HDROP or, without that, from the shell's ID lists. A null `data` succeeds and changes nothing.
HRESULT GetFilesFromDataObject(IDataObject* data, std::vector<std::wstring>& files);

HRESULT GetFilesFromHDrop(const STGMEDIUM& medium, std::vector<std::wstring>& files);

/// Gives each item's name for parsing, and GetComputerFolderText for the Computer folder.
HRESULT GetFilesFromShellIdList(const STGMEDIUM& medium, std::vector<std::wstring>& files);
