#pragma once

#include "runtime/CritSec.h"

#include <fennick/Log.h>
#include <fennick/Managers.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <memory>

class CThreadMgr;

/// Knows which log applies to a thread. Without a registered thread manager, that is always the default log.
class CLogMgr final : public INTERNAL_IFC::ILogMgr, public INTERNAL_IFC::IUnknownMgr {
public:
    std::shared_ptr<IQXLog> GetDefaultLog() override;
    std::shared_ptr<IQXLog> GetLog() override;
    void SetDefaultLog(const std::shared_ptr<IQXLog>& log) override;
    void PushTempLog(const std::shared_ptr<IQXLog>& log) override;
    void PopTempLog(bool all) override;

    /// For the calling thread as it ends: lets go of the box of its context, and leaves the context without a
    /// current log, unless another thread was given the context before.
    void ForgetEndingThread(CThreadMgr& threads) noexcept;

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
    /// A context's current log. The context holds the box's address under THREADVAL_LOG, so that a program
    /// that reads it can log through it, and the box stays where it is while the context has anything pushed.
    using Box = std::shared_ptr<IQXLog>;

    Box* FindBox(INTERNAL_IFC::IThreadMgr& threads);
    std::shared_ptr<CTempLog> GetThreadLog();
    [[nodiscard]] std::shared_ptr<IQXLog> SetThreadLog(std::shared_ptr<IQXLog> log);

    // Taken before the locks of the registry and the thread manager.
    CQXCritSec m_lock;
    std::shared_ptr<IQXLog> m_defaultLog;
    // By the address of their context, so that finding one costs the same however many others there are.
    boost::unordered_flat_map<const ThreadContext*, std::unique_ptr<Box>> m_boxes;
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
