#include "runtime/NamedMutex.h"

#include "runtime/Text.h"

#include <algorithm>

namespace {

constexpr DWORD kWaitMs = 10000;

} // namespace

CNamedMutex::CNamedMutex(const std::wstring& path) : m_name(MakeName(path)) {}

CNamedMutex::~CNamedMutex()
{
    while (m_heldCount > 0) {
        Release();
    }
}

std::wstring CNamedMutex::MakeName(std::wstring path)
{
    std::ranges::replace(path, L'\\', L'*');
    return ToLower(std::move(path));
}

HANDLE CNamedMutex::Open()
{
    const CQXCritSecLock lock(&m_lock);
    const std::wstring kernelName = kGlobalNamespace + m_name;
    const bool named = !m_name.empty();
    if (!m_handle && named) {
        m_handle.Reset(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kernelName.c_str()));
    }
    if (!m_handle) {
        // A null access list: the programs of other users and services share these files, so all may open it.
        SECURITY_DESCRIPTOR everyone{};
        InitializeSecurityDescriptor(&everyone, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&everyone, TRUE, nullptr, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), named ? &everyone : nullptr, TRUE};
        m_handle.Reset(CreateMutexW(&attributes, FALSE, kernelName.c_str()));
    }
    return m_handle.Get();
}

bool CNamedMutex::Acquire()
{
    // The wait is made without the lock, which the thread that holds the mutex needs in order to release it.
    CQXCritSecLock lock(&m_lock);
    HANDLE handle = m_handle.Get();
    lock.Unlock();

    const DWORD outcome = handle ? WaitForSingleObject(handle, kWaitMs) : WAIT_FAILED;
    if (outcome != WAIT_OBJECT_0 && outcome != WAIT_ABANDONED) {
        return false;
    }
    lock.Lock();
    ++m_heldCount;
    return true;
}

void CNamedMutex::Release()
{
    const CQXCritSecLock lock(&m_lock);
    if (m_heldCount > 0) {
        const LastErrorKeeper keeper;
        ReleaseMutex(m_handle.Get());
        --m_heldCount;
    }
}

HRESULT CreateNamedMutex(const wchar_t* name, std::shared_ptr<CNamedMutex>* out)
{
    auto mutex = std::make_shared<CNamedMutex>(name);
    if (!mutex->Open()) {
        return E_FAIL;
    }
    *out = std::move(mutex);
    return S_OK;
}

CNamedMutexLock::~CNamedMutexLock()
{
    if (m_mutex) {
        m_mutex->Release();
    }
}

bool CNamedMutexLock::Lock(const std::shared_ptr<CNamedMutex>& mutex)
{
    if (!mutex || !mutex->Acquire()) {
        return false;
    }
    m_mutex = mutex;
    return true;
}
