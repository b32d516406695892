#pragma once

#include "shell/com/Object.h"

#include <windows.h>

#include <unknwn.h>

/// Lives as long as the library, so each reference to it is a lock on the module. Any thread may call it.
class CClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

    constexpr explicit CClassFactory(Creator create) : m_create(create) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    Creator m_create;
};

/// The one factory of a CComObject class.
template <typename Class>
inline constinit CClassFactory g_ClassFactory(CreateComObject<Class>);
