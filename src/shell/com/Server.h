#pragma once

// What a COM server offers, and how that is entered in the registry.

#include "shell/com/Module.h"

#include <windows.h>

#include <unknwn.h>

#include <span>

struct ComClass {
    const CLSID& clsid;
    const wchar_t* clsidText;
    const wchar_t* name;
    /// The one category that it implements, or null.
    const wchar_t* categoryText;
    IClassFactory& factory;
};

struct ComServer {
    /// Identifies the type library among this module's resources.
    const wchar_t* libraryIdText;
    const wchar_t* version;
    /// All apartment-threaded.
    std::span<const ComClass> classes;
};

/// Writes each class's key afresh, then registers the type library. The first failure ends it and is
/// returned, not reported; what was written before it stays.
HRESULT RegisterServer(const ComServer& server, RegistrationScope scope) noexcept;

/// The reverse, which fails in the same way. What is not registered is no failure.
HRESULT UnregisterServer(const ComServer& server, RegistrationScope scope) noexcept;
