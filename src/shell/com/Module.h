#pragma once

#include <atomic>

enum class RegistrationScope {
    Machine,
    CurrentUser,
};

/// The state of the COM server as a whole. Any thread may call any operation.
class CTobriskShellExtATLModule {
public:
    /// COM does not unload the library while a lock is held. Prefer ModuleLock.
    void Lock() noexcept { ++m_lockCount; }
    void Unlock() noexcept { --m_lockCount; }
    bool IsLocked() const noexcept { return m_lockCount != 0; }

    /// Lasts until the library is unloaded, because "regsvr32 /u /i:user" follows its call of DllInstall with
    /// one of DllUnregisterServer, which must leave the machine's registration alone.
    void SwitchToPerUserRegistration() noexcept { m_scope = RegistrationScope::CurrentUser; }
    RegistrationScope GetRegistrationScope() const noexcept { return m_scope; }

private:
    std::atomic<long> m_lockCount = 0;
    std::atomic<RegistrationScope> m_scope = RegistrationScope::Machine;
};

inline constinit CTobriskShellExtATLModule g_ShellExtModule;

/// Keeps COM from unloading the library for a scope.
class ModuleLock {
public:
    ModuleLock() noexcept { g_ShellExtModule.Lock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
    ~ModuleLock() { g_ShellExtModule.Unlock(); }
};
