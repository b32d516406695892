#pragma once

#include "runtime/CritSec.h"

#include <fennick/Managers.h>

#include <windows.h>

#include <list>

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

private:
    DWORD GetSlot();

    CQXCritSec m_lock;
    DWORD m_slot = TLS_OUT_OF_INDEXES;
    std::list<ThreadContext> m_contexts;
};
