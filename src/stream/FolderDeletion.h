#pragma once

#include <windows.h>

#include <string>

/// Deletes a folder with everything in it, read-only files included, and fails where `depth`, which counts up
/// with each level, passes `maxDepth`. A junction or symbolic link is removed, never followed. Of the entries
/// that stay, the first few are logged in full, with the folder levels that fail for them, and then one line
/// says how many more stayed.
HRESULT DeleteFolderTree(const std::wstring& folder, int depth, int maxDepth);

/// Deletes the folder's matching entries, logging those that stay as above. The result is the last
/// subfolder's.
HRESULT DeleteFilesInFolder(const std::wstring& folder, const std::wstring& pattern, int depth, int maxDepth);

/// Keeps trying until the file is gone (true) or the time is up.
bool DeleteFileWithRetry(const std::wstring& path, unsigned timeoutMs);
