#include "stream/FolderDeletion.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"

namespace {

constexpr DWORD kRetryPauseMs = 200;

// Junctions and symbolic links. Other reparse points, such as cloud folders, hold their own content.
bool IsLink(const WIN32_FIND_DATAW& entry)
{
    const DWORD tag = entry.dwReserved0;
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

bool IsLink(const std::wstring& folder)
{
    std::wstring parent;
    std::wstring name;
    return SplitPath(folder, &parent, &name) &&
           FindFiles(WithTrailingBackslash(parent) + name, nullptr,
                     [](const auto& entry) { return IsLink(entry); }) > 0;
}

// A link goes itself. The backslash keeps the system from trimming a name that ends in a blank or a dot.
void RemoveFolder(const std::wstring& folder)
{
    const std::wstring exact = WithTrailingBackslash(folder);
    if (GetFileAttributesW(exact.c_str()) & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(exact.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    ThrowUnless(RemoveDirectoryW(exact.c_str()), CP_E_DELETE, L"Removing folder");
}

void LogUnableToDelete(HRESULT hr, const std::wstring& path)
{
    LogUserError(hr, L"Unable to delete: " + path);
}

} // namespace

HRESULT DeleteFolderTree(const std::wstring& folder, int depth, int maxDepth)
{
    return CatchAndReport([&] {
        if (!PathExists(folder)) {
            return;
        }
        if (!IsLink(folder)) {
            ThrowUnless(depth <= maxDepth, CP_E_DELETE, L"Delete folder recursion limit reached");
            ThrowIfFailed(DeleteFilesInFolder(folder, L"*.*", depth + 1, maxDepth), L"Deleting file pattern");
        }
        RemoveFolder(folder);
    });
}

HRESULT DeleteFilesInFolder(const std::wstring& folder, const std::wstring& pattern, int depth, int maxDepth)
{
    return CatchAndReport([&] {
        // Not CombinePath: it trims blanks, and would take the folder "a " for its neighbour "a".
        const std::wstring prefix = WithTrailingBackslash(folder);
        FoundFiles entries;
        if (!folder.empty()) {
            FindFiles(prefix + pattern, &entries);
        }

        HRESULT result = S_OK;
        for (const auto& entry : entries) {
            const std::wstring path = prefix + entry->cFileName;
            if (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                result = IsLink(*entry) ? CatchAndReport([&] { RemoveFolder(path); })
                                        : DeleteFolderTree(path, depth, maxDepth);
                if (FAILED(result)) {
                    LogUnableToDelete(result, path);
                }
                continue;
            }
            if (entry->dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            }
            if (!DeleteFileW(path.c_str())) {
                LogUnableToDelete(CP_E_DELETE, path);
            }
        }
        return result;
    });
}

bool DeleteFileWithRetry(const std::wstring& path, unsigned timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs + 1;
    do {
        DeleteFileW(path.c_str());
        if (!PathExists(path)) {
            return true;
        }
        Sleep(kRetryPauseMs);
    } while (GetTickCount64() < deadline);
    return false;
}
