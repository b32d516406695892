#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

namespace INTERNAL_IFC {

class IScopedLock {
public:
    virtual ~IScopedLock() = default;
};

} // namespace INTERNAL_IFC

/// A recursive lock within the process. Take it through CQXCritSecLock.
class CQXCritSec {
public:
    CQXCritSec();
    CQXCritSec(const CQXCritSec&) = delete;
    CQXCritSec& operator=(const CQXCritSec&) = delete;
    ~CQXCritSec() { DeleteCriticalSection(&m_section); }

    void Enter() noexcept
    {
        EnterCriticalSection(&m_section);
        const LONG depth = m_depth.load(std::memory_order_relaxed);
        if (depth == 0) {
            m_ownerThreadId.store(GetCurrentThreadId(), std::memory_order_relaxed);
        }
        m_depth.store(depth + 1, std::memory_order_relaxed);
    }

    void Leave() noexcept
    {
        const LONG depth = m_depth.load(std::memory_order_relaxed) - 1;
        m_depth.store(depth, std::memory_order_relaxed);
        if (depth == 0) {
            m_ownerThreadId.store(0, std::memory_order_relaxed);
        }
        LeaveCriticalSection(&m_section);
    }

private:
    CRITICAL_SECTION m_section{};
    // For whoever reads a hang dump. Only the owner writes them, so they need no ordering of their own.
    std::atomic<DWORD> m_ownerThreadId = 0;
    std::atomic<LONG> m_depth = 0;
};

/// Holds a CQXCritSec for a scope; it may be let go around slow work and taken again.
class CQXCritSecLock final : public INTERNAL_IFC::IScopedLock {
public:
    explicit CQXCritSecLock(CQXCritSec* target, bool lockNow = true) noexcept : m_target(target)
    {
        if (lockNow) {
            Lock();
        }
    }
    CQXCritSecLock(const CQXCritSecLock&) = delete;
    CQXCritSecLock& operator=(const CQXCritSecLock&) = delete;
    ~CQXCritSecLock() override { Unlock(); }

    void Lock() noexcept
    {
        if (!m_held) {
            m_target->Enter();
            m_held = true;
        }
    }

    void Unlock() noexcept
    {
        if (m_held) {
            m_held = false;
            m_target->Leave();
        }
    }

private:
    CQXCritSec* m_target;
    bool m_held = false;
};

/// Answers from `cache`, which `guard` protects, and fills it first while it is empty. `workOut` runs without
/// the lock, perhaps on several threads at once; the first result that is not empty stays.
template <typename Value, typename WorkOut>
Value Cached(CQXCritSec& guard, Value& cache, const WorkOut& workOut)
{
    CQXCritSecLock lock(&guard);
    if (cache == Value{}) {
        lock.Unlock();
        Value value = workOut();
        lock.Lock();
        if (cache == Value{}) {
            cache = std::move(value);
        }
    }
    return cache;
}
