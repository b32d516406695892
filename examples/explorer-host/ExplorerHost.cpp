// explorer_host APPLICATION PATH...
//
// Does what Explorer does with the registered shell extensions, and knows them from the registry alone: opens
// the context menu of the paths and chooses the item, then presses F3 in a folder window. After each it
// prints the command line that APPLICATION, a copy of the stand-in, received.

#include "explorer-host/FolderWindow.h"
#include "explorer-host/Shell.h"
#include "stand-in/Launches.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void Print(const char* label, const std::wstring& text)
{
    std::cout << "  " << label << reinterpret_cast<const char*>(fs::path(text).u8string().c_str()) << '\n';
}

// Empty when there is none.
std::wstring GetFirstSubKey(HKEY root, const std::wstring& path)
{
    wchar_t name[MAX_PATH] = {};
    if (HKEY key = nullptr; RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        const std::unique_ptr<HKEY__, decltype(&RegCloseKey)> owner(key, RegCloseKey);
        RegEnumKeyW(key, 0, name, MAX_PATH);
    }
    return name;
}

// Explorer reads the classes root, in which Wine does not show the user's classes.
std::wstring FindMenuHandler(const fs::path& item)
{
    const std::wstring itemClass = !item.has_relative_path() ? L"Drive"
                                   : fs::is_directory(item)  ? L"Directory"
                                                             : L"*";
    std::wstring key = LR"(Software\Classes\)" + itemClass + LR"(\shellex\ContextMenuHandlers\)";
    key += GetFirstSubKey(HKEY_CURRENT_USER, key);

    wchar_t clsid[MAX_PATH] = {};
    DWORD size = sizeof(clsid);
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, clsid, &size);
    return clsid;
}

std::wstring FindBrowserHelper()
{
    return GetFirstSubKey(HKEY_LOCAL_MACHINE,
                          LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects)");
}

template <typename Interface>
ComPtr<Interface> CreateExtension(const std::wstring& clsidText)
{
    if (clsidText.empty()) {
        throw std::runtime_error("no extension is registered");
    }
    Print("handler:   ", clsidText);
    CLSID clsid{};
    Check(CLSIDFromString(clsidText.c_str(), &clsid), "reading the handler's class");
    ComPtr<Interface> extension;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&extension)),
          "creating the handler");
    return extension;
}

void PrintLaunch(const fs::path& application)
{
    const std::vector<std::wstring> launches = TakeLaunches(application);
    if (launches.size() != 1) {
        throw std::runtime_error("the application was started " + std::to_string(launches.size()) + " times");
    }
    Print("started:   ", launches.front());
}

// A selection cannot span folders. A drive has none in the file system.
std::map<fs::path, std::vector<std::wstring>> GroupByFolder(const std::vector<std::wstring>& paths)
{
    std::map<fs::path, std::vector<std::wstring>> selections;
    for (const fs::path path : paths) {
        selections[path.has_relative_path() ? path.parent_path() : fs::path()].push_back(path);
    }
    return selections;
}

void UseContextMenu(const std::vector<std::wstring>& paths)
{
    std::cout << "Right-click\n";
    for (const std::wstring& path : paths) {
        Print("selected:  ", path);
    }
    const auto handler = CreateExtension<IContextMenu>(FindMenuHandler(paths.front()));
    ComPtr<IShellExtInit> initialiser;
    Check(handler.As(&initialiser), "asking the handler for IShellExtInit");
    Check(initialiser->Initialize(nullptr, SelectItems(paths).Get(), nullptr), "handing over the selection");

    const PopupMenu menu;
    menu.Fill(handler.Get());
    Print("menu item: ", menu.GetText(0));
    menu.Choose(handler.Get(), 0);
}

void PressF3(const fs::path& item)
{
    const fs::path folder = fs::is_directory(item) ? item : item.parent_path();
    std::cout << "F3\n";
    Print("window:    ", folder);
    FolderWindow window(folder);
    const auto helper = CreateExtension<IObjectWithSite>(FindBrowserHelper());

    Check(helper->SetSite(&window), "handing over the window");
    const bool swallowed = window.Press({VK_F3}) == 0;
    Check(helper->SetSite(nullptr), "taking the window back");
    Check(swallowed ? S_OK : E_FAIL, "keeping the key from the window");
    Print("the key:   ", L"swallowed");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::cerr << "usage: explorer_host APPLICATION PATH...\n";
        return EXIT_FAILURE;
    }
    try {
        const Apartment apartment;
        const fs::path application = argv[1];
        const std::vector<std::wstring> paths(argv + 2, argv + argc);

        for (const auto& [folder, selection] : GroupByFolder(paths)) {
            UseContextMenu(selection);
            PrintLaunch(application);
        }
        PressF3(paths.front());
        PrintLaunch(application);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "explorer_host: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
