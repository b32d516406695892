#include "explorer-host/FolderWindow.h"

#include <iterator>
#include <stdexcept>

namespace {

constexpr RECT kArea{0, 0, 640, 400};
constexpr DWORD kTimeoutMs = 60000;

// Hands the thread's next message to its window, and gives it.
MSG DispatchNextMessage()
{
    MSG message{};
    while (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kTimeoutMs, QS_ALLINPUT) != WAIT_OBJECT_0) {
            throw std::runtime_error("the keys did not arrive");
        }
    }
    DispatchMessageW(&message);
    return message;
}

} // namespace

FolderWindow::FolderWindow(const std::wstring& folder)
    : m_frame(CreateWindowExW(0, L"STATIC", folder.c_str(), WS_POPUP | WS_VISIBLE, kArea.left, kArea.top,
                              kArea.right, kArea.bottom, nullptr, nullptr, nullptr, nullptr),
              DestroyWindow)
{
    Check(CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_browser)),
          "creating the folder view");
    const FOLDERSETTINGS settings{FVM_DETAILS, 0};
    Check(m_browser->Initialize(m_frame.get(), &kArea, &settings), "placing the folder view");
    Check(m_browser->BrowseToIDList(ParseIdList(folder).get(), SBSP_ABSOLUTE), "showing the folder");
}

FolderWindow::~FolderWindow()
{
    m_browser->Destroy();
}

int FolderWindow::Press(std::initializer_list<BYTE> keys, int strokes)
{
    SetForegroundWindow(m_frame.get());
    ComPtr<IShellView> view;
    Check(m_browser->GetCurrentView(IID_PPV_ARGS(&view)), "finding the folder view");
    HWND viewWindow = nullptr;
    Check(view->GetWindow(&viewWindow), "finding the folder view's window");
    SetFocus(viewWindow);

    const BYTE first = *keys.begin();
    const BYTE last = *std::rbegin(keys);
    for (const BYTE key : keys) {
        for (int stroke = 0; stroke < (key == last ? strokes : 1); ++stroke) {
            keybd_event(key, 0, 0, 0);
        }
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        keybd_event(*key, 0, KEYEVENTF_KEYUP, 0);
    }

    int arrived = 0;
    for (MSG message{}; message.message != WM_KEYUP || message.wParam != first;) {
        message = DispatchNextMessage();
        arrived += message.message == WM_KEYDOWN && message.wParam == last ? 1 : 0;
    }
    return arrived;
}

HRESULT FolderWindow::QueryService(REFGUID service, REFIID iid, void** out)
{
    *out = nullptr;
    return service == IID_IFolderView ? m_browser->GetCurrentView(iid, out) : E_NOINTERFACE;
}
