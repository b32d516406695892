#include "runtime/ErrorDisplay.h"

#include "runtime/ErrorText.h"
#include "runtime/LogMgr.h"

namespace {

class CDisplayToLog final : public IDisplayErr {
public:
    explicit CDisplayToLog(IQXLog* log) : m_log(log) {}

    void Display(const CCP_Exception& error, const std::wstring& text, const std::wstring& /*title*/) override
    {
        if (m_log) {
            m_log->LogError(&error, text);
        }
    }
    bool IsInteractive() override { return false; }

private:
    IQXLog* m_log;
};

class CDisplayMsgBox final : public IDisplayErr {
public:
    void Display(const CCP_Exception& error, const std::wstring& text, const std::wstring& title) override
    {
        if (const auto log = GetCurrentLog()) {
            log->LogError(&error, text);
        }
        MessageBoxW(nullptr, ShortenMessageBoxText(text).c_str(), title.empty() ? L"Error" : title.c_str(),
                    MB_TASKMODAL);
    }
    bool IsInteractive() override { return true; }
};

class CDisplayNothing final : public IDisplayErr {
public:
    void Display(const CCP_Exception&, const std::wstring&, const std::wstring&) override {}
    bool IsInteractive() override { return false; }
};

} // namespace

std::shared_ptr<IDisplayErr> MakeDisplayToLog(IQXLog* log)
{
    return std::make_shared<CDisplayToLog>(log);
}

std::shared_ptr<IDisplayErr> MakeDisplayMsgBox()
{
    return std::make_shared<CDisplayMsgBox>();
}

std::shared_ptr<IDisplayErr> MakeDisplayNothing()
{
    return std::make_shared<CDisplayNothing>();
}
