#pragma once

#include "runtime/LogTracker.h"

#include <fennick/Log.h>

#include <memory>
#include <string>

/// A named log that keeps its entries in a tracker and passes them on to `sink`, which may be empty.
class CLogActivity final : public IQXLog, public INTERNAL_IFC::ILogActivity {
public:
    CLogActivity(std::wstring name, int maxMessages, std::shared_ptr<IQXLog> sink);

    HRESULT LogBuffer(const char* data, int length) override;
    HRESULT Log(const std::wstring& text) override;
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override;
    void Clear() override;

    bool HasMessages() override;
    std::wstring GetName() override;
    std::shared_ptr<INTERNAL_IFC::ILogTracker> GetTracker() override;

private:
    std::wstring GetPrefix() const;

    const std::wstring m_name;
    const std::shared_ptr<CLogTracker> m_tracker;
    const std::shared_ptr<IQXLog> m_sink;
};
