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
    /// One entry of a thread's stack of temporary logs.
    struct CTempLog {
        std::shared_ptr<IQXLog> target;
        std::shared_ptr<CTempLog> previous;
    };
    /// Holds the top of one thread's stack. The thread's context points to it, and it back to the context.
    struct Box {
        const ThreadContext* owner;
        std::shared_ptr<CTempLog> top;
    };

    std::list<Box>::iterator FindBox(INTERNAL_IFC::IThreadMgr& threads);
    std::shared_ptr<CTempLog> GetThreadLog();
    void SetThreadLog(std::shared_ptr<CTempLog> top);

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
