#include "runtime/GlobalMgr.h"

using INTERNAL_IFC::IUnknownMgr;

// Replaced managers are destroyed after the lock is left: their destructors may take locks of their own.

std::shared_ptr<IUnknownMgr> CGlobalMgr::GetMgr(int id)
{
    const CQXCritSecLock lock(&m_lock);
    return id >= 0 && id < kSlotCount ? m_slots[static_cast<std::size_t>(id)] : nullptr;
}

void CGlobalMgr::SetMgr(int id, std::shared_ptr<IUnknownMgr> manager)
{
    const CQXCritSecLock lock(&m_lock);
    if (id >= 0 && id < kSlotCount) {
        m_slots[static_cast<std::size_t>(id)].swap(manager);
    }
}

std::wstring CGlobalMgr::GetString(int key)
{
    const CQXCritSecLock lock(&m_lock);
    return m_strings[key];
}

void CGlobalMgr::SetString(int key, const std::wstring& value)
{
    const CQXCritSecLock lock(&m_lock);
    m_strings[key] = value;
}

void CGlobalMgr::ReleaseAll()
{
    Slots released;
    const CQXCritSecLock lock(&m_lock);
    m_slots.swap(released);
}
