#include "explorer-host/Shell.h"

#include <sstream>
#include <stdexcept>

void Check(HRESULT hr, const char* step)
{
    if (FAILED(hr)) {
        std::ostringstream text;
        text << step << " failed: 0x" << std::hex << hr;
        throw std::runtime_error(text.str());
    }
}

IdList ParseIdList(const std::wstring& name)
{
    ITEMIDLIST* list = nullptr;
    Check(SHParseDisplayName(name.c_str(), nullptr, &list, 0, nullptr), "parsing a path");
    return {list, CoTaskMemFree};
}

ComPtr<IDataObject> SelectItems(const std::vector<std::wstring>& names)
{
    std::vector<IdList> items;
    std::vector<PCUITEMID_CHILD> children;
    children.reserve(names.size());
    for (const std::wstring& name : names) {
        children.push_back(ILFindLastID(items.emplace_back(ParseIdList(name)).get()));
    }

    ComPtr<IShellFolder> folder;
    Check(SHBindToParent(items.front().get(), IID_PPV_ARGS(&folder), nullptr), "opening the items' folder");
    ComPtr<IDataObject> selection;
    Check(folder->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject,
                                nullptr, &selection),
          "selecting the items");
    return selection;
}

std::wstring PopupMenu::GetText(UINT position) const
{
    wchar_t text[MAX_PATH] = {};
    GetMenuStringW(Get(), position, text, MAX_PATH, MF_BYPOSITION);
    return text;
}

void PopupMenu::Fill(IContextMenu* handler) const
{
    Check(handler->QueryContextMenu(Get(), 0, kFirstId, FCIDM_SHVIEWLAST, CMF_NORMAL), "building the menu");
}

void PopupMenu::Choose(IContextMenu* handler, UINT position) const
{
    CMINVOKECOMMANDINFOEX command{};
    command.cbSize = sizeof(command);
    command.fMask = CMIC_MASK_UNICODE;
    command.lpVerb = MAKEINTRESOURCEA(GetMenuItemID(Get(), static_cast<int>(position)) - kFirstId);
    command.nShow = SW_SHOWNORMAL;
    Check(handler->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&command)), "choosing the item");
}
