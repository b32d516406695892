#include "runtime/Paths.h"

#include "runtime/Errors.h"
#include "runtime/Text.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::size_t npos = std::wstring::npos;

// For the system calls that fill a buffer and answer a length below its size only when the path fitted.
template <typename Fill>
std::wstring GetWholePath(const Fill& fill)
{
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::wstring path(size, L'\0');
        if (const DWORD length = fill(path.data(), size); length < size) {
            path.resize(length);
            return path;
        }
    }
}

std::size_t LengthWithoutTrailingBackslashes(const std::wstring& path)
{
    return path.find_last_not_of(L'\\') + 1;
}

} // namespace

void AppendPath(std::wstring& folder, const std::wstring& tail)
{
    boost::algorithm::trim(folder);
    if (!folder.empty()) {
        folder = WithTrailingBackslash(std::move(folder));
    }
    folder += tail;
}

std::wstring CombinePath(std::wstring folder, const std::wstring& tail)
{
    AppendPath(folder, tail);
    return folder;
}

std::wstring WithTrailingBackslash(std::wstring path)
{
    if (!path.ends_with(L'\\')) {
        path += L'\\';
    }
    return path;
}

std::wstring GetPathRoot(const wchar_t* path)
{
    constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
    constexpr std::wstring_view kLongSharePrefix = LR"(\\?\UNC\)";

    const std::wstring_view text = path;
    const auto afterServer = [&](std::size_t server) {
        return std::min(text.find(L'\\', server), text.size()) + 1;
    };

    std::size_t start = 2;
    if (text.starts_with(kLongSharePrefix)) {
        start = afterServer(kLongSharePrefix.size());
    } else if (text.starts_with(kLongPrefix)) {
        start = kLongPrefix.size();
    } else if (text.starts_with(LR"(\\)")) {
        start = afterServer(2);
    }

    const std::size_t end = text.find(L'\\', start);
    return WithTrailingBackslash(std::wstring(end == npos ? text : text.substr(0, end + 1)));
}

bool PathExists(const std::wstring& path)
{
    if (!path.ends_with(L'\\')) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    const std::size_t length =
        std::max(LengthWithoutTrailingBackslashes(path), GetPathRoot(path.c_str()).size());
    return GetFileAttributesW(path.substr(0, length).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MeansNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

bool PathIsMissing(const std::wstring& path)
{
    return !PathExists(path) && MeansNotFound(GetLastError());
}

std::wstring GetAbsolutePath(const std::wstring& path)
{
    const std::wstring full = GetWholePath(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : full;
}

bool IsSamePath(const std::wstring& one, const std::wstring& other)
{
    const std::wstring first = GetAbsolutePath(one);
    const std::wstring second = GetAbsolutePath(other);
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

bool SplitPath(std::wstring path, std::wstring* folder, std::wstring* name)
{
    path.resize(LengthWithoutTrailingBackslashes(path));
    const std::size_t last = path.rfind(L'\\');
    if (last == npos) {
        return false;
    }
    if (folder) {
        const bool endsRoot = last == path.find(L'\\', 2);
        *folder = path.substr(0, endsRoot ? last + 1 : last);
    }
    if (name) {
        *name = path.substr(last + 1);
    }
    return true;
}

std::wstring ExtractFileName(const std::wstring& path)
{
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring GetLowerCaseExtension(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(L".\\");
    return last != npos && path[last] == L'.' ? ToLower(path.substr(last + 1)) : L"";
}

std::wstring RemoveExtension(const std::wstring& name)
{
    return name.substr(0, name.rfind(L'.'));
}

std::wstring GetModuleFileNameString(HMODULE module)
{
    return GetWholePath(
        [&](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

std::wstring GetModuleFolder(HMODULE module)
{
    const std::wstring path = GetModuleFileNameString(module);
    return path.substr(0, path.rfind(L'\\'));
}

std::wstring GetProcessExeFileName()
{
    return ExtractFileName(GetModuleFileNameString(nullptr));
}

std::wstring GetSystemTempPath()
{
    return GetWholePath([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

HRESULT CreateFolderPath(std::wstring path)
{
    return CatchAndReport([&] {
        if (PathExists(path)) {
            return;
        }
        ThrowUnless(!path.empty(), CP_E_INVALID_DATA, L"Checking folder path is not empty");

        path = WithTrailingBackslash(std::move(path));
        const std::size_t afterRoot = GetPathRoot(path.c_str()).size();
        // A root cannot be created, and without this a missing one would count as a success.
        if (afterRoot == path.size()) {
            ThrowStepError(E_FAIL, L"Creating directory: " + path);
        }

        for (std::size_t end = path.find(L'\\', afterRoot); end != npos; end = path.find(L'\\', end + 1)) {
            const std::wstring level = path.substr(0, end);
            if (level.ends_with(L'\\') || PathExists(level)) {
                continue;
            }
            // Another process may get there first.
            if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                ThrowStepError(E_FAIL, L"Creating directory: " + level);
            }
        }
    });
}
