/*
 * Copies the built empty.dll into the sandbox under the wanted name, loads it and keeps its handle
 * in g_ModuleInstance.
 */
#include "support/Installation.h"

#include "runtime/Globals.h"
#include "support/Sandbox.h"

std::wstring InstallInSandbox(const std::wstring& libraryName)
{
    g_ModuleInstance =
        LoadLibraryW(CopyFileTo(BuiltFile(L"empty.dll"), InSandbox(L"app\\" + libraryName)).c_str());
    Require(g_ModuleInstance != nullptr, "loading the stand-in library");
    return InSandbox(L"app");
}
