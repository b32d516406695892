/*
 * Sends each entry first to an optional sink and then to a tracker of its own, which answers later
 * questions about it. Callers get the tracker's result; the sink's is dropped. No lock is needed
 * here, because the members never change and the tracker guards its entries.
 */
#include "runtime/LogActivity.h"

#include "runtime/Encoding.h"

#include <algorithm>

CLogActivity::CLogActivity(std::wstring name, int maxMessages, std::shared_ptr<IQXLog> sink)
    : m_name(std::move(name)), m_tracker(std::make_shared<CLogTracker>(maxMessages, nullptr)),
      m_sink(std::move(sink))
{}

HRESULT CLogActivity::LogBuffer(const char* data, int length)
{
    if (m_sink) {
        // With the name "Setup", the bytes "ok" reach the sink as "Setup\r\nok"; the tracker gets
        // them without the name.
        std::string entry = ToUtf8NoThrow(GetPrefix());
        entry.append(data, static_cast<std::size_t>(std::max(length, 0)));
        m_sink->LogBuffer(entry.data(), static_cast<int>(entry.size()));
    }
    return m_tracker->LogBuffer(data, length);
}

HRESULT CLogActivity::Log(const std::wstring& text)
{
    if (m_sink) {
        m_sink->Log(text);
    }
    return m_tracker->Log(text);
}

HRESULT CLogActivity::LogError(const CCP_Exception* error, const std::wstring& text)
{
    if (m_sink) {
        m_sink->LogError(error, GetPrefix() + text);
    }
    return m_tracker->LogError(error, text);
}

void CLogActivity::Clear()
{
    // Other activities may share the sink, and it is emptied for them too.
    if (m_sink) {
        m_sink->Clear();
    }
    m_tracker->ClearMessages();
}

bool CLogActivity::HasMessages()
{
    return m_tracker->GetMessageCount() > 0;
}

std::wstring CLogActivity::GetName()
{
    return m_name;
}

std::shared_ptr<INTERNAL_IFC::ILogTracker> CLogActivity::GetTracker()
{
    return m_tracker;
}

std::wstring CLogActivity::GetPrefix() const
{
    return m_name + L"\r\n";
}
