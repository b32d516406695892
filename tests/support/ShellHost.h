#pragma once

// What the tests of the shell extension add to the example host's parts.

#include "explorer-host/Shell.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr wchar_t kMenuClass[] = L"{2AE9D6D8-E348-4853-B266-C78844D31B97}";
inline constexpr wchar_t kF3Class[] = L"{85C9DB16-26D3-404c-B720-3E40CC32238C}";

/// The Computer folder, as ParseIdList takes it.
inline constexpr wchar_t kComputerFolder[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

/// A pointer to one of a loaded library's COM entry points.
#define ENTRY_POINT(library, name)                                                                           \
    (reinterpret_cast<decltype(name)*>(reinterpret_cast<void*>(GetProcAddress(library, #name))))

CLSID ParseClsid(const wchar_t* text);

/// From a loaded library, without the registry.
ComPtr<IClassFactory> GetClassFactory(HMODULE library, const wchar_t* clsid);

template <typename Interface>
ComPtr<Interface> CreateFromLibrary(HMODULE library, const wchar_t* clsid)
{
    ComPtr<Interface> object;
    Check(GetClassFactory(library, clsid)->CreateInstance(nullptr, IID_PPV_ARGS(&object)),
          "creating an object");
    return object;
}

/// IShellExtInit::Initialize on a menu handler.
HRESULT InitializeHandler(IContextMenu* handler, PCIDLIST_ABSOLUTE folder, IDataObject* selection);

/// Opens a menu with the handler and chooses its item.
void ChooseItem(IContextMenu* handler);

/// A copy of the stand-in application, by default as the free edition in the sandbox's installation folder.
class StandIn {
public:
    explicit StandIn(const std::wstring& relativePath = L"app\\Tobrisk.exe");

    const std::wstring& Path() const { return m_path; }
    /// TakeLaunches, less the program's own name and the blank after it.
    std::vector<std::wstring> TakeParameters() const;

private:
    std::wstring m_path;
};

/// The switch that names what to search, for a text that needs no escapes.
std::wstring FolderSwitch(const std::wstring& text);
inline constexpr wchar_t kFileSwitch[] = LR"( -f "" )";

/// Runs `launch`, which must make the shell show its error box. Runs `meanwhile` from that box's message
/// loop, then closes the box.
void WithShellErrorBox(const std::function<void()>& launch, const std::function<void()>& meanwhile);
