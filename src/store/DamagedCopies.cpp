#include "store/DamagedCopies.h"

#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/LogMgr.h"
#include "runtime/NamedMutex.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"
#include "store/FileReplacement.h"

#include <string_view>

namespace {

constexpr wchar_t kDamagedSuffix[] = L".bad";
constexpr std::size_t kFreshDigits = 16; // The copy's own name, if it needs one: see CopyConfigFile.
// What anybody may plant beside a file costs a look each; so many looks are worth no more than a copy.
constexpr std::size_t kMostCopiesCompared = 64;
constexpr DWORD kComparedPieceBytes = 64 * 1024;
constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

// `hr` is S_FALSE when what was found damaged is no longer there to keep.
void LogOutcome(HRESULT hr, const std::wstring& copy)
{
    if (FAILED(hr)) {
        LogUserError(hr, L"The damaged configuration could not be kept as: " + copy);
    } else if (const auto log = GetCurrentLog(); log && hr == S_OK) {
        log->Log(L"The damaged configuration was kept as: " + copy);
    }
}

bool IsSameName(std::wstring_view one, std::wstring_view other)
{
    return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// "<leaf>.<16 hexadecimal digits>.bad", the name that a copy takes where "<leaf>.bad" cannot be replaced.
bool IsOwnNameOfACopy(std::wstring_view leaf, std::wstring_view name)
{
    const std::wstring_view suffix = kDamagedSuffix;
    if (name.size() != leaf.size() + 1 + kFreshDigits + suffix.size() ||
        !IsSameName(name.substr(0, leaf.size()), leaf) || name[leaf.size()] != L'.' ||
        !IsSameName(name.substr(name.size() - suffix.size()), suffix)) {
        return false;
    }
    return name.substr(leaf.size() + 1, kFreshDigits).find_first_not_of(L"0123456789abcdefABCDEF") ==
           std::wstring_view::npos;
}

// Whether the file at `path` is a copy of its own of the bytes that `source` holds from its start: a second
// name of the source, or of anything else, keeps nothing. Links are not followed.
bool HoldsTheSameBytes(HANDLE source, const BY_HANDLE_FILE_INFORMATION& sourceInfo, const std::wstring& path)
{
    const UniqueHandle file =
        OpenFileHandle(path, GENERIC_READ, kShareAny, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.Get(), &info) || (info.dwFileAttributes & kNotAFile) != 0 ||
        info.nNumberOfLinks != 1 ||
        (info.dwVolumeSerialNumber == sourceInfo.dwVolumeSerialNumber &&
         info.nFileIndexHigh == sourceInfo.nFileIndexHigh &&
         info.nFileIndexLow == sourceInfo.nFileIndexLow) ||
        !SeekFile(source, 0, FILE_BEGIN)) {
        return false;
    }
    for (std::string mine, theirs;;) {
        if (!ReadUpTo(source, kComparedPieceBytes, &mine) ||
            !ReadUpTo(file.Get(), kComparedPieceBytes, &theirs) || mine != theirs) {
            return false;
        }
        if (mine.empty()) {
            return true;
        }
    }
}

// The name of a copy that an earlier load kept of the same bytes, if there is one: a content is kept once,
// however often it is found damaged. Empty when there is none.
std::wstring FindKeptCopy(const std::wstring& path)
{
    // Not finding a copy for a moment's hold would make another.
    const UniqueHandle source = OpenToRead(path);
    std::uint64_t size = 0;
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    if (!source || !QueryFileSize(source.Get(), &size) || size == 0 ||
        !GetFileInformationByHandle(source.Get(), &sourceInfo)) {
        return {};
    }
    const std::size_t slash = path.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
    const std::wstring_view leaf = std::wstring_view(path).substr(folder.size());
    // The usual name and the names of their own that copies take.
    FoundFiles found;
    const std::wstring usual = std::wstring(leaf) + kDamagedSuffix;
    FindFiles(path + L".*bad", &found, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring_view name = entry.cFileName;
        return (entry.dwFileAttributes & kNotAFile) == 0 &&
               (std::uint64_t{entry.nFileSizeHigh} << 32U | entry.nFileSizeLow) == size &&
               (IsSameName(name, usual) || IsOwnNameOfACopy(leaf, name));
    });
    std::size_t compared = 0;
    for (const auto& entry : found) {
        if (std::wstring copy = folder + entry->cFileName;
            ++compared <= kMostCopiesCompared && HoldsTheSameBytes(source.Get(), sourceInfo, copy)) {
            return copy;
        }
    }
    return {};
}

} // namespace

bool KeepDamagedFile(const std::wstring& path, const FileState& seen)
{
    std::wstring copy = path + kDamagedSuffix;
    const HRESULT hr = CatchAndReport(
        [&] {
            std::shared_ptr<CNamedMutex> mutex;
            ThrowIfFailed(CreateNamedMutex(path.c_str(), &mutex), L"Creating file mutex");
            CNamedMutexLock fileLock;
            ThrowUnless(fileLock.Lock(mutex), E_FAIL, L"Locking file mutex");
            if (QueryFileState(path) != seen) {
                return S_FALSE;
            }
            if (std::wstring kept = FindKeptCopy(path); !kept.empty()) {
                copy = std::move(kept);
            } else {
                copy = CopyConfigFile(path, copy);
            }
            // What was copied may have been written meanwhile, by a program that takes no mutex.
            return QueryFileState(path) == seen ? S_OK : S_FALSE;
        },
        {ReportTo::Nowhere});
    LogOutcome(hr, copy);
    return hr == S_OK;
}

bool KeepDamagedRegistryValue(const std::wstring& subKey, const std::wstring& valueName,
                              const RegistryValueState& seen)
{
    const std::wstring copy = valueName + kDamagedSuffix;
    const HRESULT hr = CatchAndReport(
        [&] {
            UniqueKey key;
            RegistryValue value;
            LSTATUS status = OpenRegistryKey(HKEY_CURRENT_USER, subKey, KEY_QUERY_VALUE, &key);
            if (status == ERROR_SUCCESS) {
                status = QueryRegistryValue(key.Get(), valueName.c_str(), kMaxKeptValueBytes, &value);
            }
            ThrowUnless(status != ERROR_MORE_DATA, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE),
                        L"Reading damaged value");
            ThrowLastErrorUnless(status == ERROR_SUCCESS, L"Reading damaged value");
            if (StateOf(value) != seen) {
                return S_FALSE;
            }

            ThrowLastErrorUnless(CreateRegistryKey(HKEY_CURRENT_USER, subKey, KEY_SET_VALUE, &key) ==
                                     ERROR_SUCCESS,
                                 L"Opening registry key for writing");
            status = RegSetValueExW(key.Get(), copy.c_str(), 0, value.type,
                                    reinterpret_cast<const BYTE*>(value.bytes.data()),
                                    static_cast<DWORD>(value.bytes.size()));
            ThrowUnless(status == ERROR_SUCCESS, HRESULT_FROM_WIN32(status), L"Copying damaged value");
            return S_OK;
        },
        {ReportTo::Nowhere});
    LogOutcome(hr, CombinePath(subKey, copy));
    return hr == S_OK;
}
