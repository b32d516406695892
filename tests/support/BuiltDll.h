#pragma once

// The built DLL, used from outside as a program of the suite or Explorer would.

#include <fennick/ConfigLib.h>

#include <windows.h>

#include <string>
#include <string_view>

/// Copies the DLL into the sandbox's folder "app" and gives its path. Any other name than the usual one makes
/// the copy portable. The environment variable FENNICK_DLL can name another build than the one beside this
/// program.
std::wstring InstallBuiltDll(const std::wstring& libraryName = L"fennick.dll");

/// As InstallBuiltDll, but gives the built file a second name there, for a program that may not write as
/// much as a copy.
std::wstring LinkBuiltDll();

/// Loads that copy, installing it first if need be, for the rest of the process.
HMODULE LoadBuiltDll(const std::wstring& libraryName = L"fennick.dll");

/// The export CONFIGLIB::`name` of a module; null means the copy that LoadBuiltDll loaded.
void* FindExport(std::string_view name, HMODULE module = nullptr);

/// A callable pointer to that export, which must not be overloaded: EXPORTED(GetAppPath)(&folder).
#define EXPORTED(name) reinterpret_cast<decltype(&CONFIGLIB::name)>(FindExport(#name))
