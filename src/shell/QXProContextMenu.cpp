#include "shell/QXProContextMenu.h"

HRESULT CQXProContextMenu::FinalConstruct()
{
    const std::wstring name = L"Tobrisk";
    m_worker.SetMenuTexts(name, L"tobrisk", L"&" + name + L"...");
    return S_OK;
}

HRESULT CQXProContextMenu::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* selection, HKEY /*progId*/)
{
    return m_worker.Initialize(folder, selection);
}

HRESULT CQXProContextMenu::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags)
{
    return m_worker.QueryContextMenu(menu, index, firstId, lastId, flags);
}

HRESULT CQXProContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* command)
{
    // Launching may dispatch messages, and one of them may release the host's last reference.
    const ComPtr<IContextMenu> keepAlive = this;
    return m_worker.InvokeCommand(command);
}

HRESULT CQXProContextMenu::GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* buffer,
                                            UINT size)
{
    return m_worker.GetCommandString(offset, type, reserved, buffer, size);
}
