#pragma once

#include "shell/com/Object.h"

#include <ocidl.h>

/// The browser helper object that Explorer makes for each window. While it holds a site, the thread that gave
/// the site is hooked (see CKeyboardHook).
class CQXProSearchF3 final : public CComObject<IObjectWithSite> {
public:
    ~CQXProSearchF3();

    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID iid, void** out) override;

private:
    void DropSite() noexcept;

    ComPtr<IUnknown> m_site;
};
