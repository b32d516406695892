#include "shell/QXProSearchF3.h"

#include "runtime/Errors.h"
#include "shell/KeyboardHook.h"

#include <utility>

CQXProSearchF3::~CQXProSearchF3()
{
    DropSite();
}

HRESULT CQXProSearchF3::SetSite(IUnknown* site)
{
    return CatchAndReport([&] {
        ComPtr<IUnknown> newSite = site;
        // AddHook replaces this thread's hook only, and the old site may have come from another.
        DropSite();
        if (newSite) {
            g_KeyboardHook.AddHook(site);
            m_site = std::move(newSite);
        }
    });
}

HRESULT CQXProSearchF3::GetSite(REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    return m_site ? m_site->QueryInterface(iid, out) : E_FAIL;
}

void CQXProSearchF3::DropSite() noexcept
{
    if (const ComPtr<IUnknown> site = std::exchange(m_site, nullptr)) {
        g_KeyboardHook.RemoveHook(site.Get());
    }
}
