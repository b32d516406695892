#pragma once

#include "runtime/CritSec.h"

#include <fennick/ConfigData.h>

#include <memory>
#include <string>
#include <string_view>

/// What the single and the multi-configuration document do alike, in terms of their other operations.
///
/// An operation between two documents never holds one's lock while it calls the other, so two of them in
/// opposite directions cannot deadlock.
class CConfigDocument : public INTERNAL_IFC::IConfigDataMgr {
public:
    std::shared_ptr<IConfigDataMgr> Clone() final;
    std::wstring GetXmlW() final;
    HRESULT LoadXmlW(const std::wstring& xml) final;
    bool ItemsEqual(const ConfigItemList& items, IConfigDataMgr* other) final;
    HRESULT CopyAllTo(const std::shared_ptr<IConfigDataMgr>& target) final;
    void CopyItemsTo(const ConfigItemList& items, IConfigDataMgr* target) final;
    HRESULT CopyItemsToShared(const ConfigItemList& items, std::shared_ptr<IConfigDataMgr> target) final;
    HRESULT CopyItemsFrom(const ConfigItemList& items, std::shared_ptr<IConfigDataMgr> source) final;

protected:
    /// Appends ` name="value"`. Only what would not be read back is escaped, so that every other value comes
    /// out as the suite's programs have always written it.
    static void AppendAttribute(std::string& xml, std::string_view name, std::wstring_view value);

    CQXCritSec m_lock;
};

/// GetBinary, without the empty pointer that a multi-configuration document can answer.
CT_BYTELIST GetBytesOrNone(INTERNAL_IFC::IConfigDataMgr& document, const std::wstring& section,
                           const std::wstring& item);
