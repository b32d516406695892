/*
 * Gives a test process a folder and a registry key of its own, and clears both away afterwards.
 * The parent, in RunInNewSandbox, makes the folder, names it in an environment variable that the
 * child inherits, waits for the child and then deletes. The child calls EnterSandbox before it
 * touches the registry or the temporary folder. Both derive every path and the registry key from
 * that one variable, so it must be set before InSandbox is called.
 */
#include "support/Sandbox.h"

#include "support/Process.h"
#include "support/TestRegistry.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kFolderVariable[] = L"FENNICK_SANDBOX";

// The sandbox's registry key bears its folder's name.
std::wstring RegistryPath()
{
    // A folder named "fennick-42" gives the key "Software\fennick-42".
    return L"Software\\" + fs::path(InSandbox()).filename().wstring();
}

// HKEY_CURRENT_USER itself leads into the sandbox once it is redirected.
UniqueKey OpenRealCurrentUser()
{
    // The first call has to come before the redirection, and RedirectRegistry sees to that by
    // opening its key ahead of the override. Later calls start from this kept handle and still
    // reach the real root.
    static const UniqueKey real = CreateKey(HKEY_CURRENT_USER, L"");
    return CreateKey(real.Get(), L"");
}

void RemoveTree(const std::wstring& path)
{
    // Read before the next line resets them, which is needed because a read-only file cannot be
    // deleted. For a path that is gone, every bit is set: it counts as a folder and a link,
    // nothing is listed, and the last call merely fails.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A link to a folder is removed itself, but not entered, or the files that it leads to would
    // be deleted as well.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        for (const std::wstring& name : ListFolder(path)) {
            RemoveTree(std::wstring(path).append(L"\\").append(name));
        }
    }
    RemoveDirectoryW(path.c_str());
}

// A program that the test started may take a moment to end and let go of its files.
bool RemoveSandbox()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, RegistryPath().c_str());
    return WaitUntil([] {
        // The prefix lifts the usual limit on the length of a path. RemoveTree reports no
        // failures; the check for existence decides whether another round is needed.
        RemoveTree(LR"(\\?\)" + InSandbox());
        return !Exists(InSandbox());
    });
}

} // namespace

DWORD RunInNewSandbox(const std::vector<std::wstring>& arguments, DWORD timeLimitMs)
{
    const fs::path folder =
        fs::temp_directory_path() / (L"fennick-" + std::to_wstring(std::random_device()()));
    Require(_wputenv_s(kFolderVariable, MakeFolder(folder).c_str()) == 0, "naming the sandbox");

    // A program still running at the limit is ended here, before its sandbox goes.
    const DWORD exitCode = Process(ThisProgram(), arguments).Wait(timeLimitMs);
    // Comes before both checks, so that the sandbox is removed even when the run timed out.
    const bool removed = RemoveSandbox();
    if (exitCode == STILL_ACTIVE) {
        // The removal has made system calls of its own, so the code that Require reports is set
        // afresh.
        SetLastError(ERROR_TIMEOUT);
        Require(false, "finishing in time");
    }
    Require(removed, "removing the sandbox");
    return exitCode;
}

bool EnterSandbox()
{
    if (!_wgetenv(kFolderVariable)) {
        return false;
    }
    // Must come first: the two folder values written below then land in the sandbox's key and not
    // in the user's own.
    RedirectRegistry(HKEY_CURRENT_USER);
    SetEnvironmentVariableW(L"TMP", MakeFolder(InSandbox(L"temp")).c_str());
    SetRegistryText(HKEY_CURRENT_USER, kUserShellFoldersKey, L"AppData", InSandbox(L"appdata"));
    // Left to Wine, this one would become a link to the host's home folder.
    SetRegistryText(HKEY_CURRENT_USER, kUserShellFoldersKey, L"Personal",
                    MakeFolder(InSandbox(L"documents")));
    return true;
}

void RedirectRegistry(HKEY root)
{
    // The handle's number serves as the subkey's name, which keeps the redirected roots apart.
    const std::wstring name = std::to_wstring(reinterpret_cast<std::uintptr_t>(root));
    UniqueKey key = CreateKey(OpenRealCurrentUser().Get(), RegistryPath() + L"\\" + name);
    Require(RegOverridePredefKey(root, key.Get()) == ERROR_SUCCESS, "redirecting the registry");
}

std::wstring InSandbox(std::wstring_view relativePath)
{
    const std::wstring folder = _wgetenv(kFolderVariable);
    return relativePath.empty() ? folder : folder + L"\\" + std::wstring(relativePath);
}

std::wstring BuiltFile(std::wstring_view name)
{
    return fs::path(ThisProgram()).replace_filename(name);
}

std::wstring WriteBytes(const std::wstring& path, std::string_view bytes)
{
    MakeFolder(fs::path(path).parent_path());
    std::ofstream file(fs::path(path), std::ios::binary);
    // The flush hands the buffered bytes to the system before the state is tested. Otherwise a
    // failed write would show only in the destructor, which reports nothing.
    Require((file << bytes << std::flush).good(), "writing a file");
    return path;
}

std::wstring CopyFileTo(const std::wstring& source, const std::wstring& path)
{
    MakeFolder(fs::path(path).parent_path());
    // FALSE lets the copy replace a file that is already there.
    Require(CopyFileW(source.c_str(), path.c_str(), FALSE), "copying a file");
    return path;
}

std::wstring MakeFolder(const std::wstring& path)
{
    if (!Exists(path)) {
        // The recursion climbs until it meets a folder that exists, then creates the missing ones
        // on its way back.
        MakeFolder(fs::path(path).parent_path());
        // The second test accepts a folder that another thread or process made in the meantime.
        Require(CreateDirectoryW(path.c_str(), nullptr) || Exists(path), "creating a folder");
    }
    return path;
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream file(fs::path(path), std::ios::binary);
    Require(file.is_open(), "opening a file");
    return {std::istreambuf_iterator<char>(file), {}};
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> ListFolder(const std::wstring& path)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    const Unique<HANDLE, FindClose> search(NullIfInvalid(FindFirstFileW((path + L"\\*").c_str(), &entry)));
    // When the search finds nothing to open, the loop is skipped and the list stays empty; nothing
    // is thrown.
    for (bool found = static_cast<bool>(search); found; found = FindNextFileW(search.Get(), &entry)) {
        names.emplace_back(entry.cFileName);
    }
    // RemoveTree depends on this: with these two names in the list it would descend into the same
    // folder again, or into its parent.
    std::erase_if(names, [](const std::wstring& name) { return name == L"." || name == L".."; });
    std::ranges::sort(names);
    return names;
}

void RunOnHost(const std::wstring& program, const std::wstring& arguments,
               const std::function<bool()>& isDone)
{
    std::wstring command = program + L" " + arguments;
    STARTUPINFOW startup{};
    PROCESS_INFORMATION withoutHandles{};
    // The result is not looked at. A program that fails to start leaves `isDone` false, and the
    // check below throws once patience runs out.
    CreateProcessW((LR"(Z:\bin\)" + program).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                   InSandbox().c_str(), &startup, &withoutHandles);
    Require(WaitUntil(isDone), "running a program of the host");
}

UniqueHandle HoldFile(const std::wstring& path, DWORD share)
{
    UniqueHandle file(
        NullIfInvalid(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)));
    Require(static_cast<bool>(file), "holding a file");
    return file;
}

void Backdate(const std::wstring& path)
{
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

void Require(bool succeeded, const char* step)
{
    if (!succeeded) {
        // Read before the message is put together, since allocating memory could change it.
        const DWORD error = GetLastError();
        throw std::runtime_error(std::string(step) + " failed, error " + std::to_string(error));
    }
}
