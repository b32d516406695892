#pragma once

#include <windows.h>

#include <string>

/// The size of a buffer that holds any path, with its NUL.
inline constexpr DWORD kLongestPath = 32768;

/// Trims white space off the folder and joins the two with one backslash. An empty folder gives the tail.
void AppendPath(std::wstring& folder, const std::wstring& tail);
std::wstring CombinePath(std::wstring folder, const std::wstring& tail);

/// The text with a backslash added, unless it ends in one.
std::wstring WithTrailingBackslash(std::wstring path);

/// The drive or share, with or without a long-path prefix, ending in a backslash.
std::wstring GetPathRoot(const wchar_t* path);

/// For files and folders alike; trailing backslashes do not matter.
bool PathExists(const std::wstring& path);

/// Whether an error code says that nothing is there. Any other, such as a denied access or a share that is
/// offline, leaves that open.
bool MeansNotFound(DWORD error);

/// True only when it is certain that nothing is at the path.
bool PathIsMissing(const std::wstring& path);

/// The text itself when the system cannot make it absolute.
std::wstring GetAbsolutePath(const std::wstring& path);

/// Whether the two name one place once made absolute, whatever the case of their letters. Another route to
/// the same file, such as a link, does not count.
bool IsSamePath(const std::wstring& one, const std::wstring& other);

/// Splits at the last backslash that is not a trailing one; a root keeps its own. Either output may be null.
/// False, with the outputs untouched, when there is no such backslash.
bool SplitPath(std::wstring path, std::wstring* folder, std::wstring* name);

/// The text after the last backslash.
std::wstring ExtractFileName(const std::wstring& path);

/// Without the dot; empty when the file has none.
std::wstring GetLowerCaseExtension(const std::wstring& path);

/// The text before the last dot.
std::wstring RemoveExtension(const std::wstring& name);

/// A null module means the process's executable.
std::wstring GetModuleFileNameString(HMODULE module);
std::wstring GetModuleFolder(HMODULE module);
std::wstring GetProcessExeFileName();

/// The system's temporary folder, ending in a backslash; empty when there is none.
std::wstring GetSystemTempPath();

/// Creates every missing level. Those made before a failure stay.
HRESULT CreateFolderPath(std::wstring path);
