/*
 * Declares a log that stores a limited number of entries in memory, and a second interface that
 * reads them back as plain text or XML. Writers and readers may be on different threads; one lock
 * guards the list. The limit and the next log are fixed at construction and need no lock.
 */
#pragma once

#include "runtime/CritSec.h"

#include <fennick/Log.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

/// A log that keeps its first `maxMessages` entries and passes every entry on to `next`, which may be empty.
class CLogTracker final : public IQXLog, public INTERNAL_IFC::ILogTracker {
public:
    CLogTracker(int maxMessages, std::shared_ptr<IQXLog> next);

    HRESULT LogBuffer(const char* data, int length) override;
    HRESULT Log(const std::wstring& text) override;
    HRESULT LogError(const CCP_Exception* error, const std::wstring& text) override;
    void Clear() override;

    std::wstring GetAllErrorText() override;
    std::wstring GetErrorText(int maxCount, bool includeUserMessages) override;
    std::wstring GetUserText(bool* usedFallback) override;
    std::wstring GetDisplayText(bool* usedFallback) override;
    std::wstring GetXml(bool clear) override;
    std::wstring GetXmlKeep() override;
    int GetMessageCount() override;
    void ClearMessages() override;

private:
    struct CLogMsg {
        std::wstring text; // Escaped for XML.
        SYSTEMTIME time;   // Local.
        // Holds S_OK when the entry came without an error.
        CCP_Exception error;
    };

    void Keep(const CCP_Exception* error, std::wstring text);

    // Oldest first; GetErrorText and GetUserText rely on this order.
    std::vector<CLogMsg> m_messages;
    CQXCritSec m_lock;
    const int m_maxMessages;
    const std::shared_ptr<IQXLog> m_next;
};
