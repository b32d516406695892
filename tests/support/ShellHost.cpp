#include "support/ShellHost.h"

#include "stand-in/Launches.h"
#include "support/Sandbox.h"

#include <utility>

namespace {

std::function<void()> g_Meanwhile;

BOOL CALLBACK CloseIfDialog(HWND window, LPARAM /*unused*/)
{
    // WC_DIALOG is a class atom in the form of a pointer, so the two are compared as numbers.
    if (GetClassWord(window, GCW_ATOM) == reinterpret_cast<UINT_PTR>(WC_DIALOG)) {
        // Emptied before the call, so that a timer firing while it runs cannot start it again. The
        // empty function also tells WithShellErrorBox that a box was seen.
        if (const auto meanwhile = std::exchange(g_Meanwhile, nullptr)) {
            meanwhile();
        }
        EndDialog(window, IDOK);
    }
    return TRUE;
}

void CALLBACK CloseDialogs(HWND /*window*/, UINT /*message*/, UINT_PTR /*timer*/, DWORD /*time*/)
{
    EnumThreadWindows(GetCurrentThreadId(), CloseIfDialog, 0);
}

} // namespace

CLSID ParseClsid(const wchar_t* text)
{
    CLSID clsid{};
    Check(CLSIDFromString(text, &clsid), "parsing a class identifier");
    return clsid;
}

ComPtr<IClassFactory> GetClassFactory(HMODULE library, const wchar_t* clsid)
{
    ComPtr<IClassFactory> factory;
    Check(ENTRY_POINT(library, DllGetClassObject)(ParseClsid(clsid), IID_PPV_ARGS(&factory)),
          "getting a class factory");
    return factory;
}

HRESULT InitializeHandler(IContextMenu* handler, PCIDLIST_ABSOLUTE folder, IDataObject* selection)
{
    ComPtr<IShellExtInit> initialiser;
    Check(handler->QueryInterface(IID_PPV_ARGS(&initialiser)), "asking for IShellExtInit");
    return initialiser->Initialize(folder, selection, nullptr);
}

void ChooseItem(IContextMenu* handler)
{
    const PopupMenu menu;
    menu.Fill(handler);
    menu.Choose(handler, 0);
}

StandIn::StandIn(const std::wstring& relativePath)
    : m_path(CopyFileTo(BuiltFile(L"stand_in.exe"), InSandbox(relativePath)))
{}

std::vector<std::wstring> StandIn::TakeParameters() const
{
    const std::wstring program = L'"' + m_path + L'"';
    std::vector<std::wstring> lines = TakeLaunches(m_path);
    for (std::wstring& line : lines) {
        if (line.starts_with(program)) {
            // Takes the blank too: "C:\app\x.exe" in quotes followed by -d leaves just -d.
            line.erase(0, program.size() + 1);
        }
    }
    return lines;
}

std::wstring FolderSwitch(const std::wstring& text)
{
    return L"-d \"" + text + L"\" ";
}

void WithShellErrorBox(const std::function<void()>& launch, const std::function<void()>& meanwhile)
{
    g_Meanwhile = meanwhile;
    // Without a window, the timer's messages go to this thread's queue, and the box's own loop
    // dispatches them. So `launch` must show its box on this thread.
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, CloseDialogs);
    launch();
    KillTimer(nullptr, timer);
    Require(!g_Meanwhile, "waiting for the shell's error box");
}
