#include "support/BuiltDll.h"

#include "support/Sandbox.h"

#include <cstdlib>
#include <span>
#include <stdexcept>

namespace {

HMODULE g_Loaded = nullptr;

template <typename T>
const T* At(HMODULE module, DWORD offset)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module) + offset);
}

std::span<const DWORD> ExportNameOffsets(HMODULE module)
{
    const auto* headers =
        At<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew));
    const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(
        module, headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    return {At<DWORD>(module, exports->AddressOfNames), exports->NumberOfNames};
}

std::wstring BuiltDllFile()
{
    const wchar_t* chosen = _wgetenv(L"FENNICK_DLL");
    return chosen ? chosen : BuiltFile(L"fennick.dll");
}

} // namespace

std::wstring InstallBuiltDll(const std::wstring& libraryName)
{
    return CopyFileTo(BuiltDllFile(), InSandbox(L"app\\" + libraryName));
}

std::wstring LinkBuiltDll()
{
    std::wstring path = MakeFolder(InSandbox(L"app")) + L"\\fennick.dll";
    Require(CreateHardLinkW(path.c_str(), BuiltDllFile().c_str(), nullptr), "linking the DLL");
    return path;
}

HMODULE LoadBuiltDll(const std::wstring& libraryName)
{
    const std::wstring path = InSandbox(L"app\\" + libraryName);
    g_Loaded = LoadLibraryW((Exists(path) ? path : InstallBuiltDll(libraryName)).c_str());
    Require(g_Loaded != nullptr, "loading the DLL");
    return g_Loaded;
}

// A portable copy has another file name than the import library asks for, so exports are found by the start
// of their decorated names.
void* FindExport(std::string_view name, HMODULE module)
{
    module = module ? module : g_Loaded;
    const std::string start = "_ZN9CONFIGLIB" + std::to_string(name.size()) + std::string(name);
    for (const DWORD offset : ExportNameOffsets(module)) {
        if (const char* decorated = At<char>(module, offset);
            std::string_view(decorated).starts_with(start)) {
            return reinterpret_cast<void*>(GetProcAddress(module, decorated));
        }
    }
    throw std::runtime_error("no export " + start);
}
