#include "runtime/LogMgr.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Handles.h"
#include "runtime/ThreadMgr.h"

using INTERNAL_IFC::ILogMgr;
using INTERNAL_IFC::IThreadMgr;

std::shared_ptr<IQXLog> CLogMgr::GetDefaultLog()
{
    const CQXCritSecLock lock(&m_lock);
    return m_defaultLog;
}

std::shared_ptr<IQXLog> CLogMgr::GetLog()
{
    const CQXCritSecLock lock(&m_lock);
    const auto top = GetThreadLog();
    return top ? top->target : m_defaultLog;
}

// What a call lets go of may be a program's last hold on its log, so the log's destructor runs after the lock
// is left: a thread's end takes the lock under the loader lock, and that destructor may wait for a thread.

void CLogMgr::SetDefaultLog(const std::shared_ptr<IQXLog>& log)
{
    std::shared_ptr<IQXLog> released = log;
    const CQXCritSecLock lock(&m_lock);
    m_defaultLog.swap(released);
}

void CLogMgr::PushTempLog(const std::shared_ptr<IQXLog>& log)
{
    std::shared_ptr<IQXLog> released;
    const CQXCritSecLock lock(&m_lock);
    released = SetThreadLog(std::make_shared<CTempLog>(log, GetThreadLog()));
}

void CLogMgr::PopTempLog(bool all)
{
    std::shared_ptr<IQXLog> released;
    const CQXCritSecLock lock(&m_lock);
    if (const auto top = GetThreadLog()) {
        released = SetThreadLog(all ? nullptr : top->previous);
    }
}

// Runs under the loader lock. Deciding that the context ends with its thread and taking its box from it are
// one step under the thread manager's lock: a thread given the context before keeps the box, and one given
// it after finds none.
void CLogMgr::ForgetEndingThread(CThreadMgr& threads) noexcept
{
    std::shared_ptr<IQXLog> released;
    const CQXCritSecLock lock(&m_lock);
    if (m_boxes.empty()) {
        return;
    }
    threads.EndThread([&](ThreadContext& context) {
        if (const auto box = m_boxes.find(&context); box != m_boxes.end()) {
            if (const auto value = context.find(THREADVAL_LOG);
                value != context.end() && value->second == box->second.get()) {
                value->second = nullptr;
            }
            released = std::move(*box->second);
            m_boxes.erase(box);
        }
    });
}

// The context's value is only compared, never followed: it may stem from a log manager that is gone.
CLogMgr::Box* CLogMgr::FindBox(IThreadMgr& threads)
{
    // A thread that has no context yet has nothing pushed, and is given none for asking.
    auto* ours = dynamic_cast<CThreadMgr*>(&threads);
    ThreadContext* context = ours ? ours->FindThreadContext() : threads.GetThreadContext();
    if (!context) {
        return nullptr;
    }
    const auto box = m_boxes.find(context);
    return box != m_boxes.end() && box->second.get() == threads.GetContextValue(context, THREADVAL_LOG)
               ? box->second.get()
               : nullptr;
}

// Every box holds an entry of this manager's own making, never a caller's log.
std::shared_ptr<CLogMgr::CTempLog> CLogMgr::GetThreadLog()
{
    // While nobody has pushed anything, the host's threads need no context from us.
    const auto threads = m_boxes.empty() ? nullptr : FindGlobalMgr<IThreadMgr>(GLOBALMGR_THREAD);
    const Box* box = threads ? FindBox(*threads) : nullptr;
    return box ? std::static_pointer_cast<CTempLog>(*box) : nullptr;
}

// Gives back what the context held before. A context keeps its box, and the address that it holds, until it
// has nothing pushed; a box that its context no longer holds is taken up again.
std::shared_ptr<IQXLog> CLogMgr::SetThreadLog(std::shared_ptr<IQXLog> log)
{
    const auto threads = FindGlobalMgr<IThreadMgr>(GLOBALMGR_THREAD);
    if (!threads) {
        return log;
    }
    ThreadContext* context = threads->GetThreadContext();
    auto box = m_boxes.find(context);
    if (!log) {
        if (box != m_boxes.end()) {
            threads->SetContextValue(context, THREADVAL_LOG, nullptr);
            log = std::move(*box->second);
            m_boxes.erase(box);
        }
        return log;
    }
    if (box == m_boxes.end()) {
        box = m_boxes.emplace(context, std::make_unique<Box>()).first;
    }
    threads->SetContextValue(context, THREADVAL_LOG, box->second.get());
    box->second->swap(log);
    return log;
}

// Each slot holds the target while it calls it: a program may pop this entry from inside its own log.
CLogMgr::CTempLog::CTempLog(std::shared_ptr<IQXLog> targetLog, std::shared_ptr<IQXLog> previousLog)
    : target(std::move(targetLog)), previous(std::move(previousLog))
{}

HRESULT CLogMgr::CTempLog::LogBuffer(const char* data, int length)
{
    const auto log = target;
    return log ? log->LogBuffer(data, length) : S_FALSE;
}

HRESULT CLogMgr::CTempLog::Log(const std::wstring& text)
{
    const auto log = target;
    return log ? log->Log(text) : S_FALSE;
}

HRESULT CLogMgr::CTempLog::LogError(const CCP_Exception* error, const std::wstring& text)
{
    const auto log = target;
    return log ? log->LogError(error, text) : S_FALSE;
}

void CLogMgr::CTempLog::Clear()
{
    if (const auto log = target) {
        log->Clear();
    }
}

std::shared_ptr<ILogMgr> ToLogMgr(const std::shared_ptr<INTERNAL_IFC::IUnknownMgr>& manager)
{
    return std::dynamic_pointer_cast<ILogMgr>(manager);
}

std::shared_ptr<ILogMgr> GetLogMgrById(int id)
{
    return ToLogMgr(FindGlobalMgr<INTERNAL_IFC::IUnknownMgr>(id));
}

std::shared_ptr<ILogMgr> GetLogMgr()
{
    return GetLogMgrById(GLOBALMGR_LOG);
}

std::shared_ptr<IQXLog> GetCurrentLog()
{
    const LastErrorKeeper keeper;
    const auto manager = GetLogMgr();
    return manager ? manager->GetLog() : nullptr;
}

CCurrentLogMute::CCurrentLogMute() : m_manager(GetLogMgr())
{
    if (m_manager) {
        m_manager->PushTempLog(nullptr);
    }
}

CCurrentLogMute::~CCurrentLogMute()
{
    if (m_manager) {
        CatchAndReport([&] { m_manager->PopTempLog(false); });
    }
}
