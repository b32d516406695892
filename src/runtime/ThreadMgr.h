#pragma once

#include "runtime/CritSec.h"

#include <fennick/Managers.h>

#include <windows.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <memory>

/// Keeps each thread's context in one thread-local storage slot.
class CThreadMgr final : public INTERNAL_IFC::IThreadMgr, public INTERNAL_IFC::IUnknownMgr {
public:
    ~CThreadMgr() override;

    ThreadContext* GetThreadContext() override;
    void SetThreadContext(ThreadContext* context) override;
    void* GetThreadValue(int key) override;
    void* GetContextValue(ThreadContext* context, int key) override;
    void SetThreadValue(int key, void* value) override;
    void SetContextValue(ThreadContext* context, int key, void* value) override;
    void ReleaseThreadContext() override;
    void DetachThreadContext() override;

    /// The calling thread's context, or null when it has none yet. Makes neither a slot nor a context.
    ThreadContext* FindThreadContext() noexcept;
    /// For the calling thread as it ends: when the manager made its context for it and no other thread was
    /// given that context, calls `end` with it under the manager's lock, so that no thread is given it while
    /// `end` runs. The context stays listed: a program may hold its address.
    template <typename End>
    void EndThread(const End& end) noexcept
    {
        const CQXCritSecLock lock(&m_lock);
        if (ThreadContext* context = EndingThreadContext()) {
            end(*context);
        }
    }

private:
    struct Made {
        std::unique_ptr<ThreadContext> context;
        /// False once the context has left its own thread's slot or come into another's: from then on it
        /// lives as long as the manager, since any thread may be using it.
        bool endsWithThread;
    };

    ThreadContext* EndingThreadContext() noexcept;
    DWORD GetSlot();
    void StoreInSlot(ThreadContext* context);
    void KeepForManagersLife(const ThreadContext* context);

    CQXCritSec m_lock;
    DWORD m_slot = TLS_OUT_OF_INDEXES;
    boost::unordered_flat_map<const ThreadContext*, Made> m_contexts;
};
