#pragma once

#include "shell/ShellExtFunc.h"
#include "shell/com/Object.h"

#include <shlobj.h>

/// The object that Explorer makes for each context menu. CShellExtFunc does its work.
class CQXProContextMenu final : public CComObject<IContextMenu, IShellExtInit> {
public:
    static constexpr bool kAggregatable = false;
    HRESULT FinalConstruct();

    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* selection, HKEY progId) override;

    STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* command) override;
    STDMETHODIMP GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* buffer,
                                  UINT size) override;

private:
    CShellExtFunc m_worker;
};
