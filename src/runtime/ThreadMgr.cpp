#include "runtime/ThreadMgr.h"

#include "runtime/Errors.h"

CThreadMgr::~CThreadMgr()
{
    if (m_slot != TLS_OUT_OF_INDEXES) {
        TlsFree(m_slot);
    }
}

ThreadContext* CThreadMgr::GetThreadContext()
{
    const CQXCritSecLock lock(&m_lock);
    auto* context = static_cast<ThreadContext*>(TlsGetValue(GetSlot()));
    if (!context) {
        ThrowUnless(GetLastError() == ERROR_SUCCESS, CP_E_THREAD_STORAGE, L"Getting thread context");
        context = &m_contexts.emplace_back();
        SetThreadContext(context);
    }
    return context;
}

void CThreadMgr::SetThreadContext(ThreadContext* context)
{
    const CQXCritSecLock lock(&m_lock);
    ThrowUnless(TlsSetValue(GetSlot(), context), CP_E_THREAD_STORAGE, L"Setting thread context");
}

void* CThreadMgr::GetThreadValue(int key)
{
    const CQXCritSecLock lock(&m_lock);
    return GetContextValue(GetThreadContext(), key);
}

void* CThreadMgr::GetContextValue(ThreadContext* context, int key)
{
    const CQXCritSecLock lock(&m_lock);
    const auto found = context->find(key);
    return found != context->end() ? found->second : nullptr;
}

void CThreadMgr::SetThreadValue(int key, void* value)
{
    const CQXCritSecLock lock(&m_lock);
    SetContextValue(GetThreadContext(), key, value);
}

void CThreadMgr::SetContextValue(ThreadContext* context, int key, void* value)
{
    const CQXCritSecLock lock(&m_lock);
    (*context)[key] = value;
}

void CThreadMgr::ReleaseThreadContext()
{
    const CQXCritSecLock lock(&m_lock);
    const void* current = TlsGetValue(GetSlot());
    m_contexts.remove_if([&](const ThreadContext& context) { return &context == current; });
    DetachThreadContext();
}

void CThreadMgr::DetachThreadContext()
{
    SetThreadContext(nullptr);
}

DWORD CThreadMgr::GetSlot()
{
    if (m_slot == TLS_OUT_OF_INDEXES) {
        m_slot = TlsAlloc();
        ThrowUnless(m_slot != TLS_OUT_OF_INDEXES, CP_E_THREAD_STORAGE, L"Allocating TLS");
    }
    return m_slot;
}
