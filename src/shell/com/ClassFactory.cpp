/*
 * Serves COM's requests for new objects by passing them to the creator function it was built with.
 * It keeps no count of its own: references and LockServer calls both go to the lock count of
 * g_ShellExtModule.
 */
#include "shell/com/ClassFactory.h"

#include <new>

HRESULT CClassFactory::QueryInterface(REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
        return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

// The counts are those of an object that the library itself never lets go of.
ULONG CClassFactory::AddRef()
{
    g_ShellExtModule.Lock();
    return 2;
}

ULONG CClassFactory::Release()
{
    g_ShellExtModule.Unlock();
    return 1;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    // No exception may cross a COM interface, and CreateComObject throws when memory runs out.
    try {
        return m_create(outer, iid, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CClassFactory::LockServer(BOOL lock)
{
    if (lock) {
        g_ShellExtModule.Lock();
    } else {
        g_ShellExtModule.Unlock();
    }
    return S_OK;
}
