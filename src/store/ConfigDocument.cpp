#include "store/ConfigDocument.h"

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Text.h"
#include "store/DataMgr.h"

#include <algorithm>

using INTERNAL_IFC::IConfigDataMgr;

namespace {

bool CompareConfigItems(const ConfigItemList& items, IConfigDataMgr* a, IConfigDataMgr* b)
{
    return std::ranges::all_of(items, [&](const auto& name) {
        const std::wstring& section = name.first;
        const std::wstring& item = name.second;
        const int type = a->GetItemType(section, item);
        if (type != b->GetItemType(section, item)) {
            return false;
        }
        switch (type) {
        case CONFIG_ITEM_NUMBER:
            return a->GetInt64(section, item, 0) == b->GetInt64(section, item, 0);
        case CONFIG_ITEM_STRING:
            return a->GetString(section, item, L"") == b->GetString(section, item, L"");
        case CONFIG_ITEM_BINARY:
            return GetBytesOrNone(*a, section, item) == GetBytesOrNone(*b, section, item);
        default:
            return true;
        }
    });
}

void CopyConfigItems(const ConfigItemList& items, IConfigDataMgr* source, IConfigDataMgr* target)
{
    for (const auto& [section, item] : items) {
        switch (source->GetItemType(section, item)) {
        case CONFIG_ITEM_NUMBER:
            target->SetInt64(section, item, source->GetInt64(section, item, 0));
            break;
        case CONFIG_ITEM_STRING:
            target->SetString(section, item, source->GetString(section, item, L""));
            break;
        case CONFIG_ITEM_BINARY:
            target->SetBinary(section, item, GetBytesOrNone(*source, section, item));
            break;
        default:
            target->RemoveItem(section, item);
        }
    }
}

} // namespace

CT_BYTELIST GetBytesOrNone(IConfigDataMgr& document, const std::wstring& section, const std::wstring& item)
{
    const auto bytes = document.GetBinary(section, item);
    return bytes ? std::move(*bytes) : CT_BYTELIST();
}

std::shared_ptr<IConfigDataMgr> CConfigDocument::Clone()
{
    std::shared_ptr<IConfigDataMgr> copy;
    CloneInto(&copy);
    return copy;
}

std::wstring CConfigDocument::GetXmlW()
{
    return ToWide(CP_UTF8, GetXml());
}

HRESULT CConfigDocument::LoadXmlW(const std::wstring& xml)
{
    std::string utf8;
    const HRESULT hr = WideToUtf8(xml.data(), static_cast<int>(xml.size()), &utf8);
    return FAILED(hr) ? hr : LoadXml(utf8);
}

bool CConfigDocument::ItemsEqual(const ConfigItemList& items, IConfigDataMgr* other)
{
    return CompareConfigItems(items, this, other);
}

HRESULT CConfigDocument::CopyAllTo(const std::shared_ptr<IConfigDataMgr>& target)
{
    return CatchAndReport([&] { target->LoadXml(GetXml()); });
}

void CConfigDocument::CopyItemsTo(const ConfigItemList& items, IConfigDataMgr* target)
{
    CDataMgr snapshot;
    {
        const CQXCritSecLock lock(&m_lock);
        CopyConfigItems(items, this, &snapshot);
    }
    CopyConfigItems(items, &snapshot, target);
}

HRESULT CConfigDocument::CopyItemsToShared(const ConfigItemList& items,
                                           std::shared_ptr<IConfigDataMgr> target)
{
    CopyItemsTo(items, target.get());
    return S_OK;
}

HRESULT CConfigDocument::CopyItemsFrom(const ConfigItemList& items, std::shared_ptr<IConfigDataMgr> source)
{
    source->CopyItemsTo(items, this);
    return S_OK;
}

void CConfigDocument::AppendAttribute(std::string& xml, std::string_view name, std::wstring_view value)
{
    std::string escaped;
    AppendUtf8(escaped, value);
    ReplaceAll(escaped, "&", "&amp;");
    ReplaceAll(escaped, "<", "&lt;");
    ReplaceAll(escaped, "\"", "&quot;");
    ReplaceAll(escaped, "\r", "&#13;"); // A parser reads the character itself as a line feed.
    xml.append(" ").append(name).append("=\"").append(escaped).append("\"");
}

HRESULT CONFIGLIB::CopyConfigDataMgr(const std::shared_ptr<IConfigDataMgr>& source,
                                     std::shared_ptr<IConfigDataMgr>* out)
{
    return source->CloneInto(out);
}
