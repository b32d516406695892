#include "runtime/Files.h"

#include "runtime/Errors.h"
#include "runtime/Paths.h"

#include <winternl.h>

#include <bit>

UniqueHandle OpenFileHandle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD attributes, SECURITY_ATTRIBUTES* security)
{
    return UniqueHandle(
        NullIfInvalid(CreateFileW(path.c_str(), access, share, security, disposition, attributes, nullptr)));
}

UniqueHandle OpenToRead(const std::wstring& path)
{
    UniqueHandle file;
    WithPatience(
        [&] {
            file = OpenFileHandle(path, GENERIC_READ, kShareAny, OPEN_EXISTING);
            return static_cast<bool>(file);
        },
        [&] {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        });
    return file;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool ReadUpTo(HANDLE file, DWORD count, std::string* out)
{
    out->resize(count);
    DWORD read = 0;
    const bool succeeded = ReadFile(file, out->data(), count, &read, nullptr);
    out->resize(read);
    return succeeded;
}

bool SeekFile(HANDLE file, std::int64_t offset, DWORD origin, std::uint64_t* newPosition)
{
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, {.QuadPart = offset}, newPosition ? &position : nullptr, origin)) {
        return false;
    }
    if (newPosition) {
        *newPosition = static_cast<std::uint64_t>(position.QuadPart);
    }
    return true;
}

bool QueryFileSize(HANDLE file, std::uint64_t* size)
{
    LARGE_INTEGER result{};
    if (!GetFileSizeEx(file, &result)) {
        return false;
    }
    *size = static_cast<std::uint64_t>(result.QuadPart);
    return true;
}

std::uint64_t QueryLastWriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
               ? FileTimeToUInt64(data.ftLastWriteTime)
               : 0;
}

namespace {

// Asking for attributes alone, the open is refused by no sharing.
UniqueHandle OpenForAttributes(const std::wstring& path)
{
    return OpenFileHandle(path, FILE_READ_ATTRIBUTES, kShareAny, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

} // namespace

FileState FileStateOf(HANDLE file)
{
    // The documented calls that give a file's index ask its volume too, which under Wine costs some hundreds
    // of microseconds, at every load. The system's own call gives the index alone.
    using QueryInformationFile = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    static const auto query = std::bit_cast<QueryInformationFile>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile"));

    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK status{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) || !query ||
        query(file, &status, &index, sizeof(index), kFileInternalInformation) < 0) {
        return {.present = true};
    }
    return {.present = true,
            .index = static_cast<std::uint64_t>(index.QuadPart),
            .size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
            .writeTime = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart)};
}

FileState QuickFileState(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return {.present = !PathIsMissing(path)};
    }
    return {.present = true,
            .size = std::uint64_t{data.nFileSizeHigh} << 32U | data.nFileSizeLow,
            .writeTime = FileTimeToUInt64(data.ftLastWriteTime)};
}

FileState WithIdentity(const std::wstring& path, const FileState& quick)
{
    if (!quick.present || quick.index != 0) {
        return quick;
    }
    const FileState state = QueryFileState(path);
    return state.size == quick.size && state.writeTime == quick.writeTime ? state : quick;
}

FileState QueryFileState(const std::wstring& path)
{
    if (const UniqueHandle file = OpenForAttributes(path)) {
        return FileStateOf(file.Get());
    }
    return {.present = !PathIsMissing(path)};
}

int FindFiles(const std::wstring& pattern, FoundFiles* out,
              const std::function<bool(const WIN32_FIND_DATAW&)>& filter, int limit)
{
    WIN32_FIND_DATAW entry{};
    const Unique<HANDLE, FindClose> search(
        NullIfInvalid(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH)));

    int count = 0;
    for (bool found = static_cast<bool>(search) && limit > 0; found;
         found = FindNextFileW(search.Get(), &entry)) {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L".." || (filter && !filter(entry))) {
            continue;
        }
        ++count;
        if (out) {
            out->push_back(std::make_shared<WIN32_FIND_DATAW>(entry));
        }
        if (count == limit) {
            break;
        }
    }
    return count;
}

void ThrowIfTooLargeToRead(std::uint64_t size, std::uint64_t limit, const wchar_t* kind,
                           const std::wstring& path)
{
    if (size > limit) {
        ThrowUserError(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), L"Invalid " + std::wstring(kind) +
                                                                     L" size - load aborted. File:" + path +
                                                                     L" Size:" + std::to_wstring(size));
    }
}

namespace {

bool IdentityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info)
{
    const UniqueHandle file = OpenForAttributes(path);
    return file && GetFileInformationByHandle(file.Get(), info);
}

} // namespace

bool IsSameFile(const std::wstring& one, const std::wstring& other)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (IdentityOf(one, &first) && IdentityOf(other, &second)) {
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    }
    return IsSamePath(one, other);
}
