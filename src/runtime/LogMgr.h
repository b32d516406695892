#pragma once

#include "runtime/CritSec.h"

#include <fennick/Log.h>
#include <fennick/Managers.h>

#include <list>
#include <memory>

/// Knows which log applies to a thread. Without a registered thread manager, that is always the default log.
class CLogMgr final : public INTERNAL_IFC::ILogMgr, public INTERNAL_IFC::IUnknownMgr {
public:
    std::shared_ptr<IQXLog> GetDefaultLog() override;
    std::shared_ptr<IQXLog> GetLog() override;
    void SetDefaultLog(const std::shared_ptr<IQXLog>& log) override;
    void PushTempLog(const std::shared_ptr<IQXLog>& log) override;
    void PopTempLog(bool all) override;

private:
    /// One entry of a thread's stack of temporary logs; it passes what it is given on to its target.
    class CTempLog final : public IQXLog {
    public:
        CTempLog(std::shared_ptr<IQXLog> targetLog, std::shared_ptr<IQXLog> previousLog);

        HRESULT LogBuffer(const char* data, int length) override;
        HRESULT Log(const std::wstring& text) override;
        HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override;
        void Clear() override;

        // Fixed when the entry is made. An empty target mutes the thread.
        const std::shared_ptr<IQXLog> target;
        const std::shared_ptr<IQXLog> previous;
    };
    /// A thread's context holds the address of `log`, the thread's current log, under THREADVAL_LOG, so that
    /// a program that reads it can log through it. `owner` tells whether a context's value is this box.
    struct Box {
        std::shared_ptr<IQXLog> log;
        const ThreadContext* owner;
    };

    std::list<Box>::iterator FindBox(INTERNAL_IFC::IThreadMgr& threads);
    std::shared_ptr<CTempLog> GetThreadLog();
    void SetThreadLog(std::shared_ptr<IQXLog> log);

    // Taken before the locks of the registry and the thread manager.
    CQXCritSec m_lock;
    std::shared_ptr<IQXLog> m_defaultLog;
    std::list<Box> m_boxes;
};

/// Each is empty when there is no such manager, as before start-up and after clean-up.
std::shared_ptr<INTERNAL_IFC::ILogMgr> ToLogMgr(const std::shared_ptr<INTERNAL_IFC::IUnknownMgr>& manager);
std::shared_ptr<INTERNAL_IFC::ILogMgr> GetLogMgrById(int id);
std::shared_ptr<INTERNAL_IFC::ILogMgr> GetLogMgr();

/// The calling thread's log, which may be empty. Keeps the last-error code.
std::shared_ptr<IQXLog> GetCurrentLog();

/// Leaves the calling thread without a current log for a scope.
class CCurrentLogMute {
public:
    CCurrentLogMute();
    CCurrentLogMute(const CCurrentLogMute&) = delete;
    CCurrentLogMute& operator=(const CCurrentLogMute&) = delete;
    ~CCurrentLogMute();

private:
    std::shared_ptr<INTERNAL_IFC::ILogMgr> m_manager;
};
