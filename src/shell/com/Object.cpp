#include "shell/com/Object.h"

HRESULT CInnerUnknown::QueryInterface(REFIID iid, void** out)
{
    if (!out) {
        return E_POINTER;
    }
    IUnknown* found = iid == IID_IUnknown ? this : FindInterface(iid);
    *out = found;
    if (!found) {
        return E_NOINTERFACE;
    }
    found->AddRef();
    return S_OK;
}

ULONG CInnerUnknown::AddRef()
{
    return ++m_references;
}

ULONG CInnerUnknown::Release()
{
    if (--m_references != 0) {
        return m_references;
    }
    const ModuleLock untilDestroyed;
    // Whatever the destructor releases may take and drop a reference, which must not be the last one again.
    m_references = 1;
    delete this;
    return 0;
}
