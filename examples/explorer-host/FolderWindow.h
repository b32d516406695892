#pragma once

#include "explorer-host/Shell.h"

#include <initializer_list>

/// A window with the shell's own view of a folder. It is also the site that Explorer would give to a browser
/// helper object. It belongs to the thread that made it, which must be in an Apartment.
class FolderWindow final : public ScopedObject<IServiceProvider> {
public:
    /// Takes what ParseIdList takes.
    explicit FolderWindow(const std::wstring& folder);
    ~FolderWindow();

    /// Brings the window to the front, presses the keys in order through the system's input queue, and lets
    /// go of them. The last key goes down `strokes` times, as one that is held. Gives how many of those
    /// reached the window.
    int Press(std::initializer_list<BYTE> keys, int strokes = 1);

    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;

private:
    std::unique_ptr<HWND__, decltype(&DestroyWindow)> m_frame;
    ComPtr<IExplorerBrowser> m_browser;
};
