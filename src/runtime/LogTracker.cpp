/*
 * Keeps the first entries of a log in memory and builds texts and XML from them on request.
 * Logging hands the entry to the next log first, outside m_lock, and then Keep stores it with the
 * local time and a copy of the error. The readers hold m_lock throughout and call one another, so
 * the lock must allow its owner to take it again.
 */
#include "runtime/LogTracker.h"

#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "runtime/Text.h"

#include <ranges>

namespace {

void AppendLine(std::wstring& lines, const std::wstring& line)
{
    lines.append(lines.empty() ? L"" : L"\r\n").append(line);
}

} // namespace

CLogTracker::CLogTracker(int maxMessages, std::shared_ptr<IQXLog> next)
    : m_maxMessages(maxMessages), m_next(std::move(next))
{}

HRESULT CLogTracker::LogBuffer(const char* data, int length)
{
    std::wstring text;
    MultiByteToWide(CP_UTF8, data, length, &text);
    return Log(text);
}

HRESULT CLogTracker::Log(const std::wstring& text)
{
    if (m_next) {
        m_next->Log(text);
    }
    Keep(nullptr, text);
    return S_OK;
}

HRESULT CLogTracker::LogError(const CCP_Exception* error, const std::wstring& text)
{
    if (m_next) {
        m_next->LogError(error, text);
    }
    Keep(error, text);
    return S_OK;
}

void CLogTracker::Clear()
{
    ClearMessages();
}

std::wstring CLogTracker::GetAllErrorText()
{
    const CQXCritSecLock lock(&m_lock);
    return GetErrorText(GetMessageCount(), true);
}

// Lists up to maxCount failures, oldest first. When none qualifies, the text of the oldest entry
// stands in.
std::wstring CLogTracker::GetErrorText(int maxCount, bool includeUserMessages)
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring text;
    int count = 0;
    for (const CLogMsg& message : m_messages) {
        if (count < maxCount && FAILED(message.error.hr) &&
            (includeUserMessages || !message.error.userMessage)) {
            AppendLine(text, message.error.GetDescription(false));
            ++count;
        }
    }
    return count == 0 && !m_messages.empty() ? m_messages.front().text : text;
}

std::wstring CLogTracker::GetUserText(bool* usedFallback)
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring text;
    for (const CLogMsg& message : std::views::reverse(m_messages)) {
        // Newest first, and a message already contained in the text is left out: after "Disk full
        // on C:", an older "Disk full" adds nothing. Nor does an empty message, which is found in
        // any text.
        if (message.error.userMessage && text.find(message.error.message) == std::wstring::npos) {
            AppendLine(text, message.error.message);
        }
    }
    if (usedFallback) {
        *usedFallback = text.empty();
    }
    return text.empty() ? GetErrorText(1, true) : text;
}

std::wstring CLogTracker::GetDisplayText(bool* usedFallback)
{
    const CQXCritSecLock lock(&m_lock);
    // A local flag, because the caller may pass null and the choice below needs the answer.
    bool fallback = false;
    const std::wstring text = GetUserText(&fallback);
    if (usedFallback) {
        *usedFallback = fallback;
    }
    return fallback ? GetAllErrorText() : text;
}

std::wstring CLogTracker::GetXml(bool clear)
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring xml = L"<log>";
    int id = 0;
    for (const CLogMsg& message : m_messages) {
        FILETIME localTime{};
        // No zone conversion takes place, so timeft counts local time. The hr is written as a
        // signed decimal: E_FAIL becomes -2147467259.
        SystemTimeToFileTime(&message.time, &localTime);
        xml += L"<msg><id>" + std::to_wstring(++id) + L"</id><hr>" + std::to_wstring(message.error.hr) +
               L"</hr><timeft>" + std::to_wstring(FileTimeToUInt64(localTime)) + L"</timeft><text>" +
               message.text + L"</text></msg>";
    }
    xml += L"</log>";
    // Cleared under the same lock, so no entry can arrive unseen between the two steps.
    if (clear) {
        ClearMessages();
    }
    return xml;
}

std::wstring CLogTracker::GetXmlKeep()
{
    return GetXml(false);
}

int CLogTracker::GetMessageCount()
{
    const CQXCritSecLock lock(&m_lock);
    return static_cast<int>(m_messages.size());
}

void CLogTracker::ClearMessages()
{
    const CQXCritSecLock lock(&m_lock);
    m_messages.clear();
}

void CLogTracker::Keep(const CCP_Exception* error, std::wstring text)
{
    const CQXCritSecLock lock(&m_lock);
    // A full tracker drops the new entry and keeps the old ones.
    if (GetMessageCount() >= m_maxMessages) {
        return;
    }
    // An entry without an error gets S_OK, which GetErrorText passes over.
    CLogMsg message{std::move(text), {}, error ? *error : CCP_Exception(S_OK, L"")};
    EscapeXml(message.text);
    GetLocalTime(&message.time);
    m_messages.push_back(std::move(message));
}
