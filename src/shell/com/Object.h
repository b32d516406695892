#pragma once

#include "shell/com/Module.h"

#include <windows.h>

#include <unknwn.h>
#include <wrl/client.h>

#include <memory>

using Microsoft::WRL::ComPtr;

/// The reference count and the identity of a COM object, and its lock on the module. It is the unknown that
/// an aggregating object holds. Like the object, it belongs to the thread of one apartment.
class CInnerUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) final;
    STDMETHODIMP_(ULONG) AddRef() final;
    STDMETHODIMP_(ULONG) Release() final;

protected:
    virtual ~CInnerUnknown() = default;

private:
    /// Null when the object lacks the interface. Takes no reference.
    virtual IUnknown* FindInterface(REFIID iid) = 0;

    ModuleLock m_moduleLock;
    ULONG m_references = 0;
};

/// The base of a COM class: implements IUnknown for the interfaces by asking the controlling unknown, which
/// is the aggregating object or else the object's own CInnerUnknown. Make objects with CreateComObject.
template <typename... Interfaces>
class CComObject : public Interfaces... {
public:
    /// A class may hide these two with its own.
    static constexpr bool kAggregatable = true;
    HRESULT FinalConstruct() { return S_OK; }

    /// Takes no reference, for the controlling unknown owns the object.
    void SetControllingUnknown(IUnknown* controlling) { m_controlling = controlling; }

    /// Null when the object lacks the interface. Takes no reference.
    IUnknown* FindInterface(REFIID iid)
    {
        IUnknown* found = nullptr;
        ((found = iid == __uuidof(Interfaces) ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) final
    {
        return m_controlling->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() final { return m_controlling->AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return m_controlling->Release(); }

private:
    IUnknown* m_controlling = nullptr;
};

/// An object of a CComObject class together with the unknown that owns it.
template <typename Class>
class CComInstance final : public CInnerUnknown {
public:
    explicit CComInstance(IUnknown* outer) { m_object.SetControllingUnknown(outer ? outer : this); }

    HRESULT FinalConstruct() { return m_object.FinalConstruct(); }

private:
    IUnknown* FindInterface(REFIID iid) override { return m_object.FindInterface(iid); }

    Class m_object;
};

/// IClassFactory::CreateInstance for one class, except that running out of memory throws.
template <typename Class>
HRESULT CreateComObject(IUnknown* outer, REFIID iid, void** out)
{
    if (outer && (!Class::kAggregatable || iid != IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    const ComPtr<CComInstance<Class>> instance = std::make_unique<CComInstance<Class>>(outer).release();
    const HRESULT hr = instance->FinalConstruct();
    return FAILED(hr) ? hr : instance->QueryInterface(iid, out);
}
