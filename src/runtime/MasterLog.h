#pragma once

#include "runtime/CritSec.h"

#include <fennick/Log.h>

#include <deque>
#include <memory>
#include <string>

/// Lists up to `maxActivities` + 1 activities, dropping the oldest; the first bears the master log's own
/// name. What is logged to the master log itself goes to the oldest activity in the list.
class CMasterLog final : public IQXLog, public INTERNAL_IFC::IMasterLog {
public:
    CMasterLog(const std::wstring& name, int maxActivities, int maxMessages, std::shared_ptr<IQXLog> sink);

    HRESULT LogBuffer(const char* data, int length) override;
    HRESULT Log(const std::wstring& text) override;
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override;
    void Clear() override;

    std::shared_ptr<INTERNAL_IFC::ILogActivity> CreateActivity(const std::wstring& name) override;
    void AddActivity(const std::shared_ptr<INTERNAL_IFC::ILogActivity>& activity) override;
    std::wstring GetXml(bool clear) override;

private:
    /// Empty when the oldest activity is a program's own and no log.
    std::shared_ptr<IQXLog> GetFirstActivity();

    const int m_maxActivities;
    const int m_maxMessages;
    const std::shared_ptr<IQXLog> m_sink;
    CQXCritSec m_lock;
    std::deque<std::shared_ptr<INTERNAL_IFC::ILogActivity>> m_activities;
};
