#pragma once

#include <fennick/Export.h>

#include <windows.h>

#include <string>

/// A failed step: what the library throws inside itself and what its logs receive as an error record.
class CCP_Exception {
public:
    static constexpr int kNoLine = -1;

    CCP_Exception(HRESULT result, const wchar_t* text, DWORD systemError, bool isUserMessage, int sourceLine)
        : hr(result), message(text), lastError(systemError), userMessage(isUserMessage), line(sourceLine)
    {}

    /// Takes the calling thread's last-error code.
    CCP_Exception(HRESULT result, const std::wstring& text)
        : CCP_Exception(result, text.c_str(), GetLastError(), false, kNoLine)
    {}

    /// The message with the codes and the line; the message alone when `hr` is no failure. The detailed form
    /// spans several lines and adds the system's text for `lastError`.
    FENNICK_API std::wstring GetDescription(bool detailed) const;

    HRESULT hr;
    /// Names the step that failed ("Getting path"), or is a whole sentence when `userMessage` is set.
    std::wstring message;
    DWORD lastError;
    bool userMessage;
    int line;
};
