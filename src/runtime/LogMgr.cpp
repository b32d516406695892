#include "runtime/LogMgr.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Handles.h"

#include <algorithm>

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

void CLogMgr::SetDefaultLog(const std::shared_ptr<IQXLog>& log)
{
    const CQXCritSecLock lock(&m_lock);
    m_defaultLog = log;
}

void CLogMgr::PushTempLog(const std::shared_ptr<IQXLog>& log)
{
    const CQXCritSecLock lock(&m_lock);
    SetThreadLog(std::make_shared<CTempLog>(log, GetThreadLog()));
}

void CLogMgr::PopTempLog(bool all)
{
    const CQXCritSecLock lock(&m_lock);
    if (const auto top = GetThreadLog()) {
        SetThreadLog(all ? nullptr : top->previous);
    }
}

// The context's value is only compared, never followed: it may stem from a log manager that is gone.
std::list<CLogMgr::Box>::iterator CLogMgr::FindBox(IThreadMgr& threads)
{
    const void* value = threads.GetThreadValue(THREADVAL_LOG);
    const ThreadContext* context = threads.GetThreadContext();
    return std::ranges::find_if(m_boxes,
                                [&](const Box& box) { return &box.log == value && box.owner == context; });
}

// Every box holds an entry of this manager's own making, never a caller's log.
std::shared_ptr<CLogMgr::CTempLog> CLogMgr::GetThreadLog()
{
    // While nobody has pushed anything, the host's threads need no context from us.
    const auto threads = m_boxes.empty() ? nullptr : FindGlobalMgr<IThreadMgr>(GLOBALMGR_THREAD);
    const auto box = threads ? FindBox(*threads) : m_boxes.end();
    return box != m_boxes.end() ? std::static_pointer_cast<CTempLog>(box->log) : nullptr;
}

// A thread keeps one box while it has something pushed, so the address that its context holds stays valid.
void CLogMgr::SetThreadLog(std::shared_ptr<IQXLog> log)
{
    const auto threads = FindGlobalMgr<IThreadMgr>(GLOBALMGR_THREAD);
    if (!threads) {
        return;
    }
    const auto box = FindBox(*threads);
    if (box == m_boxes.end()) {
        m_boxes.push_back({std::move(log), threads->GetThreadContext()});
        threads->SetThreadValue(THREADVAL_LOG, &m_boxes.back().log);
    } else if (log) {
        box->log = std::move(log);
    } else {
        threads->SetThreadValue(THREADVAL_LOG, nullptr);
        m_boxes.erase(box);
    }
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
