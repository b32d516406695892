// register_shell on|off
//
// Switches the menu item and F3 on or off, as an installer does after regsvr32. Put it beside the DLL.

#include <fennick/Registrar.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

using CONFIGLIB::ICOMRegistrar;

namespace {

struct Feature {
    const char* name;
    HRESULT (ICOMRegistrar::*set)(VARIANT_BOOL on);
};

constexpr Feature kFeatures[] = {
    {"the menu of folders", &ICOMRegistrar::SetFolderContextMenus},
    {"the menu of files", &ICOMRegistrar::SetFileContextMenu},
    {"F3", &ICOMRegistrar::SetExplorerF3},
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring_view state = argc == 2 ? argv[1] : L"";
    if (state != L"on" && state != L"off") {
        std::fputs("usage: register_shell on|off\n", stderr);
        return EXIT_FAILURE;
    }

    std::shared_ptr<ICOMRegistrar> registrar;
    CONFIGLIB::CreateCOMRegistrar(&registrar);
    int exitCode = EXIT_SUCCESS;
    for (const auto& [name, set] : kFeatures) {
        if (const HRESULT hr = (*registrar.*set)(state == L"on" ? VARIANT_TRUE : VARIANT_FALSE); FAILED(hr)) {
            std::fprintf(stderr, "register_shell: switching %s failed: %#lx\n", name, static_cast<DWORD>(hr));
            exitCode = EXIT_FAILURE;
        }
    }
    return exitCode;
}
