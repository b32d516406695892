#include "runtime/NamedEvent.h"

#include "runtime/Errors.h"
#include "runtime/NamedMutex.h"

#include <aclapi.h>

#include <array>

namespace {

// Full access for administrators, users, the system and the current user; empty when it cannot be built.
UniqueLocalMem<ACL> MakeAccessList()
{
    constexpr std::array kGroups{WinBuiltinAdministratorsSid, WinBuiltinUsersSid, WinLocalSystemSid};

    std::array<std::array<DWORD, SECURITY_MAX_SID_SIZE / sizeof(DWORD)>, kGroups.size()> sids{};
    std::array<EXPLICIT_ACCESSW, kGroups.size() + 1> entries{};
    entries.fill({GENERIC_ALL, SET_ACCESS, NO_INHERITANCE, {}});
    for (std::size_t i = 0; i < kGroups.size(); ++i) {
        DWORD size = sizeof(sids[i]);
        if (!CreateWellKnownSid(kGroups[i], nullptr, sids[i].data(), &size)) {
            return {};
        }
        BuildTrusteeWithSidW(&entries[i].Trustee, sids[i].data());
    }
    wchar_t currentUser[] = L"CURRENT_USER";
    entries.back().Trustee = {nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_NAME, TRUSTEE_IS_USER, currentUser};

    UniqueLocalMem<ACL> list;
    SetEntriesInAclW(entries.size(), entries.data(), nullptr, list.Put());
    return list;
}

UniqueHandle CreateManualResetEvent(const std::wstring& kernelName)
{
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    if (kernelName.empty()) {
        return UniqueHandle(CreateEventW(&attributes, TRUE, FALSE, nullptr));
    }

    const UniqueLocalMem<ACL> accessList = MakeAccessList();
    SECURITY_DESCRIPTOR descriptor{};
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, accessList.Get(), FALSE);
    attributes.lpSecurityDescriptor = &descriptor;
    return UniqueHandle(CreateEventW(&attributes, TRUE, FALSE, kernelName.c_str()));
}

} // namespace

CNamedEvent::CNamedEvent(const std::wstring& name)
    : m_kernelName(name.empty() ? name : kGlobalNamespace + name)
{}

HRESULT CNamedEvent::Create()
{
    return CatchAndReport([&] {
        if (m_handle) {
            return E_FAIL;
        }
        if (!m_kernelName.empty()) {
            m_handle.Reset(OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, TRUE, m_kernelName.c_str()));
            m_status = m_handle ? L"Opened." : L"Unable to open.";
        }
        if (!m_handle) {
            m_handle = CreateManualResetEvent(m_kernelName);
            m_status = m_handle ? L"Created" : L"Unable to create";
        }
        if (!m_handle) {
            ThrowStepError(CP_E_OPEN, L"Creating event: " + m_kernelName);
        }
        return S_OK;
    });
}

HRESULT CreateNamedEvent(const wchar_t* name, std::shared_ptr<CNamedEvent>* out)
{
    auto event = std::make_shared<CNamedEvent>(name ? name : L"");
    const HRESULT hr = event->Create();
    if (SUCCEEDED(hr)) {
        *out = std::move(event);
    }
    return hr;
}
