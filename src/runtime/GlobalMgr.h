#pragma once

#include "runtime/CritSec.h"

#include <fennick/Managers.h>

#include <array>
#include <map>
#include <memory>
#include <string>

/// The registry of the process-wide managers.
class CGlobalMgr final : public INTERNAL_IFC::IGlobalMgr {
public:
    std::shared_ptr<INTERNAL_IFC::IUnknownMgr> GetMgr(int id) override;
    void SetMgr(int id, std::shared_ptr<INTERNAL_IFC::IUnknownMgr> manager) override;
    std::wstring GetString(int key) override;
    void SetString(int key, const std::wstring& value) override;

    /// Empties every slot. A manager that is held elsewhere lives on.
    void ReleaseAll();

private:
    static constexpr int kSlotCount = 20;
    using Slots = std::array<std::shared_ptr<INTERNAL_IFC::IUnknownMgr>, kSlotCount>;

    Slots m_slots;
    std::map<int, std::wstring> m_strings;
    CQXCritSec m_lock;
};
