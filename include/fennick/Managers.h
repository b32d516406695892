#pragma once

// The process-wide managers and the registry that holds them. Any thread may call any operation.

#include <fennick/Log.h>

#include <map>
#include <memory>
#include <string>

// Identifiers in the manager registry. The others from 0 to 19 are free for the suite's programs.
inline constexpr int GLOBALMGR_THREAD = 1;
inline constexpr int GLOBALMGR_LOG = 2;
inline constexpr int GLOBALMGR_LANGUAGE = 4;
inline constexpr int GLOBALMGR_MASTERCONFIG = 7;

/// One thread's values by key. The values are not owned.
using ThreadContext = std::map<int, void*>;

/// The key under which the log manager keeps a thread's current log: while the thread has a temporary log, a
/// `std::shared_ptr<IQXLog>*` owned by the manager, valid until the thread pops its last one, the thread ends
/// before another thread was given its context (the context then holds null) or the manager is released (as
/// by CONFIGLIB::CleanUp); null otherwise.
inline constexpr int THREADVAL_LOG = 2;

namespace INTERNAL_IFC {

/// The base of everything that the registry holds; std::dynamic_pointer_cast gives the real interface.
class IUnknownMgr {
public:
    virtual ~IUnknownMgr() = default;
};

class IGlobalMgr {
public:
    virtual ~IGlobalMgr() = default;

    /// Empty when the slot is, or when `id` lies outside 0 to 19.
    virtual std::shared_ptr<IUnknownMgr> GetMgr(int id) = 0;
    /// Does nothing when `id` lies outside 0 to 19.
    virtual void SetMgr(int id, std::shared_ptr<IUnknownMgr> manager) = 0;
    /// Empty for a key that was never set.
    virtual std::wstring GetString(int key) = 0;
    virtual void SetString(int key, const std::wstring& value) = 0;
};

/// Keeps a context per thread. Throws CCP_Exception when thread-local storage cannot be had.
class IThreadMgr {
public:
    virtual ~IThreadMgr() = default;

    /// The calling thread's context, made on first use and owned by the manager, which keeps it as long as it
    /// lives, also after the thread has ended.
    virtual ThreadContext* GetThreadContext() = 0;
    /// Makes the calling thread use `context`, which the manager does not take over.
    virtual void SetThreadContext(ThreadContext* context) = 0;
    /// Null when the key is absent.
    virtual void* GetThreadValue(int key) = 0;
    virtual void* GetContextValue(ThreadContext* context, int key) = 0;
    virtual void SetThreadValue(int key, void* value) = 0;
    virtual void SetContextValue(ThreadContext* context, int key, void* value) = 0;
    /// Leaves the calling thread without a context, and frees that context if the manager made it.
    virtual void ReleaseThreadContext() = 0;
    /// Leaves the calling thread without a context; the old one lives as long as the manager.
    virtual void DetachThreadContext() = 0;
};

/// Holds the default log and, per thread, a stack of temporary logs over it.
class ILogMgr {
public:
    virtual ~ILogMgr() = default;

    virtual std::shared_ptr<IQXLog> GetDefaultLog() = 0;
    /// The log that the calling thread pushed last, or else the default log.
    virtual std::shared_ptr<IQXLog> GetLog() = 0;
    virtual void SetDefaultLog(const std::shared_ptr<IQXLog>& log) = 0;
    virtual void PushTempLog(const std::shared_ptr<IQXLog>& log) = 0;
    /// Undoes the calling thread's last push, or all of them.
    virtual void PopTempLog(bool all) = 0;
};

} // namespace INTERNAL_IFC
