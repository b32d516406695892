#include "support/CapturedLog.h"

#include "runtime/Encoding.h"
#include "runtime/GlobalMgr.h"
#include "runtime/Globals.h"
#include "runtime/LogMgr.h"
#include "runtime/ThreadMgr.h"

#include <algorithm>

class CapturedLog::Recorder final : public IQXLog {
public:
    HRESULT LogBuffer(const char* data, int length) override
    {
        return Log(ToWide(CP_UTF8, {data, static_cast<std::size_t>(length)}));
    }
    HRESULT Log(const std::wstring& text) override
    {
        const CQXCritSecLock lock(&m_lock);
        m_lines.push_back(text);
        return S_OK;
    }
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override
    {
        return Log(error ? error->GetDescription(false) : text);
    }
    void Clear() override
    {
        const CQXCritSecLock lock(&m_lock);
        m_lines.clear();
    }
    std::vector<std::wstring> Lines()
    {
        const CQXCritSecLock lock(&m_lock);
        return m_lines;
    }

private:
    CQXCritSec m_lock;
    std::vector<std::wstring> m_lines;
};

CapturedLog::CapturedLog() : m_recorder(std::make_shared<Recorder>())
{
    if (!GetLogMgr()) {
        const auto registry = std::make_shared<CGlobalMgr>();
        registry->SetMgr(GLOBALMGR_THREAD, std::make_shared<CThreadMgr>());
        registry->SetMgr(GLOBALMGR_LOG, std::make_shared<CLogMgr>());
        g_GlobalMgr.Replace(registry);
    }
    m_previous = GetLogMgr()->GetDefaultLog();
    GetLogMgr()->SetDefaultLog(m_recorder);
}

CapturedLog::~CapturedLog()
{
    if (const auto logs = GetLogMgr()) {
        logs->SetDefaultLog(m_previous);
    }
}

std::vector<std::wstring> CapturedLog::Lines() const
{
    return m_recorder->Lines();
}

int CapturedLog::Count(std::wstring_view text) const
{
    return static_cast<int>(std::ranges::count_if(
        Lines(), [&](const std::wstring& line) { return line.find(text) != line.npos; }));
}

void CapturedLog::Clear()
{
    m_recorder->Clear();
}
