#pragma once

// Where the library is installed and which edition it serves. What these functions find on disk is cached
// until the library is unloaded. Any thread may call them.

#include <fennick/Export.h>

#include <windows.h>

#include <string>

namespace CONFIGLIB {

/// The installation folder: the one that holds this library, without a closing backslash.
FENNICK_API HRESULT GetAppPath(std::wstring* out);

/// The file name of the main application. CP_E_INVALID_DATA, with `out` unchanged, while the installation
/// folder holds neither edition.
FENNICK_API HRESULT GetAppExeName(std::wstring* out);

/// True for the free edition. With both editions or neither, the paid one's names apply.
FENNICK_API BOOL IsTobrisk();

/// The edition's name as the user sees it.
FENNICK_API HRESULT GetAppDisplayName(std::wstring* out);

/// The edition's name in registry keys and folders.
FENNICK_API HRESULT GetAppInternalName(std::wstring* out);

/// A REG_DWORD under the application's key; 0 and S_FALSE when there is none.
FENNICK_API HRESULT GetRegistryOption(const std::wstring& valueName, unsigned long* out);

/// The path of the key that holds the administrator's policies.
FENNICK_API HRESULT GetRegistryPolicyRoot(std::wstring* out);

/// True when the installation folder holds no "fennick.dll", that is, the library goes by another name.
FENNICK_API BOOL IsPortableInstall();

/// Stores the name under the application's key. When that does not open, nothing is stored and the result is
/// S_OK.
FENNICK_API HRESULT SetDefaultAppName(const std::wstring& name);

/// The stored name, or else "Quarrix". Without the application's key, a text already in `out` stays.
FENNICK_API HRESULT GetDefaultAppName(std::wstring* out);

} // namespace CONFIGLIB
