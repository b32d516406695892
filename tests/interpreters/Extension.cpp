// An extension library with one object, an IFilter tester that judges a file by its name.

#include "interpreters/ExternalIFilterMgr.h"

#include <wtsapi32.h>

#include <string_view>

namespace {

class Tester final : public IExternalIFilterMgr {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        IID expected{};
        IIDFromString(L"{1D632CBF-9D6A-40ED-A5EB-58D613803FF2}", &expected);
        if (iid != expected) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    HRESULT STDMETHODCALLTYPE TestFilter(BSTR path, VARIANT_BOOL* works) override
    {
        const std::wstring_view name(path, SysStringLen(path));
        if (name == L"readable.doc") {
            *works = 1;
            return S_OK;
        }
        return name == L"unreadable.doc" ? S_FALSE : E_ACCESSDENIED;
    }

private:
    ULONG m_references = 0;
};

Tester g_Tester;

} // namespace

extern "C" __declspec(dllexport) HRESULT NRCreateInstance(const wchar_t* objectName, IUnknown** out)
{
    // Like a real extension, this one imports a system library that its host has not loaded.
    WTSFreeMemory(nullptr);

    if (std::wstring_view(objectName) != L"Addenda.ExternalIFilterMgr") {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    g_Tester.AddRef();
    *out = &g_Tester;
    return S_OK;
}
