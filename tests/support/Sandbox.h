#pragma once

// Every test runs in a process of its own, in a sandbox: a folder, and a registry key that stands in for the
// current user. The temporary, application-data and documents folders are its subfolders "temp", "appdata"
// and "documents". The functions here throw when the system refuses them, which fails the test.

#include "runtime/Handles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Under the current user: where the shell looks up the application-data and documents folders.
inline constexpr wchar_t kUserShellFoldersKey[] =
    LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders)";

/// Makes a sandbox, runs this program in it with the arguments, and removes the sandbox however that ends.
/// Gives the exit code; throws when the program is still running after the time limit, and ends it.
DWORD RunInNewSandbox(const std::vector<std::wstring>& arguments, DWORD timeLimitMs = INFINITE);

/// Enters the sandbox that this process was started in; false when there is none.
bool EnterSandbox();

/// Points another root, such as the classes root, at an empty key of the sandbox for the rest of the process.
void RedirectRegistry(HKEY root);

/// The full path of something in the sandbox's folder.
std::wstring InSandbox(std::wstring_view relativePath = {});

/// The full path of a file that was built beside this program.
std::wstring BuiltFile(std::wstring_view name);

/// Creates the folders on the way, and gives the path back.
std::wstring WriteBytes(const std::wstring& path, std::string_view bytes);
std::wstring CopyFileTo(const std::wstring& source, const std::wstring& path);
std::wstring MakeFolder(const std::wstring& path);

std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

/// The names in a folder, sorted.
std::vector<std::wstring> ListFolder(const std::wstring& path);

/// Runs one of the host's programs, such as "ln", in the sandbox's folder, and waits until `isDone` holds:
/// Wine gives no handle to wait for. Wine can make neither a symbolic link nor a link to a folder itself.
void RunOnHost(const std::wstring& program, const std::wstring& arguments,
               const std::function<bool()>& isDone);

/// Keeps a file open, so that others may do only what `share` allows.
UniqueHandle HoldFile(const std::wstring& path, DWORD share = 0);

/// Moves a file's last-write time an hour back, so that the next write is sure to change it.
void Backdate(const std::wstring& path);

/// Throws, naming the step and the last-error code, unless it succeeded.
void Require(bool succeeded, const char* step);
