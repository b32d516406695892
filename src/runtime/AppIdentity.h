#pragma once

// What the library itself needs to know of its installation, beside the exports of <fennick/Identity.h>.

#include "runtime/CritSec.h"

#include <fennick/Identity.h>

#include <windows.h>

#include <string>

/// The maker's key under the current user; each edition has a subkey of it.
inline constexpr wchar_t kMakerRegistryRoot[] = L"Software\\Veltrane";

/// Guards the caches below and that of the master configuration.
inline CQXCritSec g_ConfigLibLock;

// Each is filled on first use and then kept. They are declared here for their lifetime (see Globals.h); read
// them through the exports.
inline std::wstring g_AppPath;
inline std::wstring g_AppExeName;
inline std::wstring g_PolicyRoot;

/// The application's key under the current user.
std::wstring GetAppRegistryRoot();

/// A path in the installation folder.
HRESULT GetAppRelativePath(const std::wstring& tail, std::wstring* out);
