/*
 * Gives each thread a context, a map from int keys to pointers, through one TLS slot that is
 * allocated on first need. The slot holds a bare pointer, while m_contexts owns the contexts made
 * here; one that a caller brings stays the caller's. m_lock guards the slot number and the map,
 * and the same thread takes it again in nested calls.
 */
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
        // Null means either an empty slot or a failure. TlsGetValue resets the last error on
        // success, so it must be read before any other call.
        ThrowUnless(GetLastError() == ERROR_SUCCESS, CP_E_THREAD_STORAGE, L"Getting thread context");
        auto made = std::make_unique<ThreadContext>();
        context = made.get();
        // The map owns the context before the slot is set, so nothing leaks if StoreInSlot throws.
        // Rehashing moves only the unique_ptr, not the context.
        m_contexts.emplace(context, Made{std::move(made), true});
        StoreInSlot(context);
    }
    return context;
}

void CThreadMgr::SetThreadContext(ThreadContext* context)
{
    const CQXCritSecLock lock(&m_lock);
    const auto* current = static_cast<const ThreadContext*>(TlsGetValue(GetSlot()));
    if (context != current) {
        // This may throw, so it comes before the marks change.
        StoreInSlot(context);
        KeepForManagersLife(current);
        KeepForManagersLife(context);
    }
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
    // Destroys a context that the manager made; a caller's own context or null is no key in the
    // map, and then only the slot is cleared.
    m_contexts.erase(static_cast<const ThreadContext*>(TlsGetValue(GetSlot())));
    StoreInSlot(nullptr);
}

void CThreadMgr::DetachThreadContext()
{
    // The old context stays in the map, and the next GetThreadContext makes a new one.
    SetThreadContext(nullptr);
}

ThreadContext* CThreadMgr::FindThreadContext() noexcept
{
    const CQXCritSecLock lock(&m_lock);
    // GetSlot is avoided because it allocates and may throw.
    return m_slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadContext*>(TlsGetValue(m_slot));
}

// Called under the manager's lock, and under the loader lock like all that a thread's end sets off.
ThreadContext* CThreadMgr::EndingThreadContext() noexcept
{
    if (m_slot == TLS_OUT_OF_INDEXES) {
        return nullptr;
    }
    const auto made = m_contexts.find(static_cast<const ThreadContext*>(TlsGetValue(m_slot)));
    return made != m_contexts.end() && made->second.endsWithThread ? made->second.context.get() : nullptr;
}

DWORD CThreadMgr::GetSlot()
{
    if (m_slot == TLS_OUT_OF_INDEXES) {
        m_slot = TlsAlloc();
        ThrowUnless(m_slot != TLS_OUT_OF_INDEXES, CP_E_THREAD_STORAGE, L"Allocating TLS");
    }
    return m_slot;
}

void CThreadMgr::StoreInSlot(ThreadContext* context)
{
    ThrowUnless(TlsSetValue(GetSlot(), context), CP_E_THREAD_STORAGE, L"Setting thread context");
}

void CThreadMgr::KeepForManagersLife(const ThreadContext* context)
{
    if (const auto made = m_contexts.find(context); made != m_contexts.end()) {
        made->second.endsWithThread = false;
    }
}
