#include "stream/FolderDeletion.h"

#include "runtime/Errors.h"
#include "runtime/FailureTally.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"

#include <source_location>
#include <type_traits>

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

// Each entry that stays is one failure of the tally.
void NoteUnableToDelete(CFailureTally& failures, HRESULT hr, const std::wstring& path)
{
    if (failures.ReportsInFull()) {
        LogUserError(hr, L"Unable to delete: " + path);
    }
    failures.CountFailure();
}

// CatchAndReport, but a folder level's failure is reported only while the tally still reports in full: it
// comes with the report of an entry that stays, and a tree of countless such entries must not write one each.
template <typename Body>
HRESULT CatchAndReportWhile(const CFailureTally& failures, Body&& body,
                            const std::source_location& frame = std::source_location::current()) noexcept
{
    try {
        body();
    } catch (...) {
        return ReportCurrentException({failures.ReportsInFull() ? ReportTo::CurrentLog : ReportTo::Nowhere},
                                      frame);
    }
    return S_OK;
}

HRESULT DeleteEntries(const std::wstring& folder, const std::wstring& pattern, int depth, int maxDepth,
                      CFailureTally& failures);

HRESULT DeleteTree(const std::wstring& folder, int depth, int maxDepth, CFailureTally& failures)
{
    return CatchAndReportWhile(failures, [&] {
        if (!PathExists(folder)) {
            return;
        }
        if (!IsLink(folder)) {
            ThrowUnless(depth <= maxDepth, CP_E_DELETE, L"Delete folder recursion limit reached");
            ThrowIfFailed(DeleteEntries(folder, L"*.*", depth + 1, maxDepth, failures),
                          L"Deleting file pattern");
        }
        RemoveFolder(folder);
    });
}

HRESULT DeleteEntries(const std::wstring& folder, const std::wstring& pattern, int depth, int maxDepth,
                      CFailureTally& failures)
{
    return CatchAndReportWhile(failures, [&] {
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
                result = IsLink(*entry) ? CatchAndReportWhile(failures, [&] { RemoveFolder(path); })
                                        : DeleteTree(path, depth, maxDepth, failures);
                if (FAILED(result)) {
                    NoteUnableToDelete(failures, result, path);
                }
                continue;
            }
            if (entry->dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            }
            if (!DeleteFileW(path.c_str())) {
                NoteUnableToDelete(failures, CP_E_DELETE, path);
            }
        }
        return result;
    });
}

constexpr wchar_t kUndeletable[] = L"entries of a folder tree could not be deleted";

} // namespace

HRESULT DeleteFolderTree(const std::wstring& folder, int depth, int maxDepth)
{
    CFailureTally failures(kUndeletable);
    return DeleteTree(folder, depth, maxDepth, failures);
}

HRESULT DeleteFilesInFolder(const std::wstring& folder, const std::wstring& pattern, int depth, int maxDepth)
{
    CFailureTally failures(kUndeletable);
    return DeleteEntries(folder, pattern, depth, maxDepth, failures);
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
