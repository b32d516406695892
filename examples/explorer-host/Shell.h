#pragma once

// What a host of shell extensions needs from COM and the shell. Failures are thrown as std::runtime_error.

#include <windows.h>

#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

/// Throws for a failure, naming the step.
void Check(HRESULT hr, const char* step);

/// Makes the thread a single-threaded apartment for a scope, as Explorer's window threads are.
class Apartment {
public:
    Apartment() { Check(OleInitialize(nullptr), "entering an apartment"); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() { OleUninitialize(); }
};

/// The base of a COM object that lives as long as its scope, however many references there are.
template <typename Interface>
class ScopedObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != __uuidof(Interface)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override { return --m_references; }

    ULONG References() const { return m_references; }

private:
    ULONG m_references = 0;
};

using IdList = std::unique_ptr<ITEMIDLIST, decltype(&CoTaskMemFree)>;

/// For a path, or a name such as "::{GUID}".
IdList ParseIdList(const std::wstring& name);

/// The shell's own data object for a selection of the named items, which must lie in one folder.
ComPtr<IDataObject> SelectItems(const std::vector<std::wstring>& names);

/// A pop-up menu for handlers to fill.
class PopupMenu {
public:
    /// The id that a handler is told to start at.
    static constexpr UINT kFirstId = 100;

    HMENU Get() const { return m_menu.get(); }
    std::wstring GetText(UINT position) const;

    /// Lets the handler add its items at the top.
    void Fill(IContextMenu* handler) const;
    /// Has the handler carry out an item of its own, with the record that Explorer would send.
    void Choose(IContextMenu* handler, UINT position) const;

private:
    std::unique_ptr<HMENU__, decltype(&DestroyMenu)> m_menu{CreatePopupMenu(), DestroyMenu};
};
