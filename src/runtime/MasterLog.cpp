/*
 * Collects the logs of several activities and renders them as one XML text. Entries logged here go
 * to the first activity in the list. CreateActivity makes a new one the calling thread's current
 * log, and AddActivity ends that and stores it if it has messages, so the two belong in pairs on
 * the same thread. The list starts with one activity and never becomes empty, which
 * GetFirstActivity relies on.
 */
#include "runtime/MasterLog.h"

#include "runtime/LogActivity.h"
#include "runtime/LogMgr.h"
#include "runtime/Text.h"

#include <utility>

using INTERNAL_IFC::ILogActivity;

CMasterLog::CMasterLog(const std::wstring& name, int maxActivities, int maxMessages,
                       std::shared_ptr<IQXLog> sink)
    : m_maxActivities(maxActivities), m_maxMessages(maxMessages), m_sink(std::move(sink)),
      m_activities{std::make_shared<CLogActivity>(name, maxMessages, m_sink)}
{}

HRESULT CMasterLog::LogBuffer(const char* data, int length)
{
    const auto first = GetFirstActivity();
    return first ? first->LogBuffer(data, length) : S_FALSE;
}

HRESULT CMasterLog::Log(const std::wstring& text)
{
    const auto first = GetFirstActivity();
    return first ? first->Log(text) : S_FALSE;
}

HRESULT CMasterLog::LogError(const CCP_Exception* error, const std::wstring& text)
{
    const auto first = GetFirstActivity();
    return first ? first->LogError(error, text) : S_FALSE;
}

void CMasterLog::Clear()
{
    if (const auto first = GetFirstActivity()) {
        first->Clear();
    }
}

std::shared_ptr<ILogActivity> CMasterLog::CreateActivity(const std::wstring& name)
{
    auto activity = std::make_shared<CLogActivity>(name, m_maxMessages, m_sink);
    if (const auto logs = GetLogMgr()) {
        logs->PushTempLog(activity);
    }
    return activity;
}

void CMasterLog::AddActivity(const std::shared_ptr<ILogActivity>& activity)
{
    if (activity && activity->HasMessages() && m_maxActivities > 0) {
        // A program's activity may wait in its destructor for a thread that logs here.
        std::shared_ptr<ILogActivity> dropped;
        // Taken after dropped is declared, so dropped is destroyed once the lock is left.
        const CQXCritSecLock lock(&m_lock);
        // With a limit of 2 the list grows to 3 before the oldest goes. Since the limit is at
        // least 1 here, at least one activity remains after the removal.
        if (std::cmp_greater(m_activities.size(), m_maxActivities)) {
            dropped = std::move(m_activities.front());
            m_activities.pop_front();
        }
        m_activities.push_back(activity);
    }
    if (const auto logs = GetLogMgr()) {
        logs->PopTempLog(false);
    }
}

std::wstring CMasterLog::GetXml(bool clear)
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring xml = L"<masterlog>";
    for (const auto& activity : m_activities) {
        if (activity->HasMessages()) {
            std::wstring name = activity->GetName();
            EscapeXml(name);
            // Clearing empties the tracker but leaves the activity in the list, where it still
            // counts towards the limit.
            xml +=
                L"<activity name=\"" + name + L"\">" + activity->GetTracker()->GetXml(clear) + L"</activity>";
        }
    }
    return xml + L"</masterlog>";
}

// Empty when the front activity does not implement IQXLog. The shared pointer keeps it alive while
// the caller logs to it outside the lock.
std::shared_ptr<IQXLog> CMasterLog::GetFirstActivity()
{
    const CQXCritSecLock lock(&m_lock);
    return std::dynamic_pointer_cast<IQXLog>(m_activities.front());
}
