#pragma once

#include "runtime/CritSec.h"
#include "runtime/Handles.h"

#include <windows.h>

#include <unknwn.h>

#include <map>
#include <string>

/// Loads the suite's extension libraries from the installation folder, and creates their objects without COM
/// registration. Any thread may call it. A library is tried once, and stays loaded as long as the manager.
class CLibraryMgr {
public:
    ~CLibraryMgr();

    /// Takes a lower-case file name. Null when the library cannot be loaded, which is logged the first time.
    /// Throws when the installation folder is unknown.
    HMODULE GetLibrary(const std::wstring& name);

    /// Calls the library's NRCreateInstance, outside the lock. The caller owns one reference to the object.
    HRESULT CreateFromLibrary(const std::wstring& library, const std::wstring& objectName, IUnknown** out);

private:
    std::map<std::wstring, UniqueModule> m_libraries;
    CQXCritSec m_lock;
};

/// Inline, so that it outlives the statics that hold its libraries' objects (see runtime/Globals.h).
inline CLibraryMgr g_LibraryMgr;
