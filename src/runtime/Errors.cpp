#include "runtime/Errors.h"

#include "runtime/ErrorDisplay.h"
#include "runtime/ErrorText.h"
#include "runtime/LogMgr.h"

#include <comdef.h>

#include <exception>
#include <string_view>

namespace {

std::wstring SourceFileName(const std::source_location& where)
{
    std::string_view path = where.file_name();
    path.remove_prefix(path.find_last_of("/\\") + 1);
    return {path.begin(), path.end()};
}

std::shared_ptr<IDisplayErr> MakeDisplay(ReportTo to, IQXLog* log)
{
    switch (to) {
    case ReportTo::MessageBoxAndLog:
        return MakeDisplayMsgBox();
    case ReportTo::Nowhere:
        return MakeDisplayNothing();
    case ReportTo::CurrentLog:
        break;
    }
    return MakeDisplayToLog(log);
}

// `report` receives the display. A report that cannot be made (memory has run out, a program's own log
// throws) is dropped: the caller must get its HRESULT all the same.
template <typename Report>
HRESULT TryToReport(HRESULT hr, ReportTo to, const Report& report) noexcept
{
    try {
        const std::shared_ptr<IQXLog> log = GetCurrentLog();
        report(*MakeDisplay(to, log.get()));
        return hr;
    } catch (...) {
        return hr;
    }
}

// For exceptions other than our own, which are wrapped in one whose message is the whole text.
template <typename MakeText>
HRESULT ReportForeign(HRESULT hr, ReportTo to, const wchar_t* title, const MakeText& makeText) noexcept
{
    return TryToReport(hr, to, [&](IDisplayErr& display) {
        const std::wstring text = makeText();
        display.Display(CCP_Exception(hr, text), text, title);
    });
}

} // namespace

void ThrowStepError(HRESULT hr, const std::wstring& step, std::source_location where)
{
    const DWORD lastError = GetLastError();
    throw CCP_Exception(hr, step.c_str(), lastError, false, static_cast<int>(where.line()));
}

HRESULT GetLastErrorResult()
{
    const DWORD lastError = GetLastError();
    return lastError == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(lastError);
}

void ThrowError(const wchar_t* text)
{
    const DWORD lastError = GetLastError();
    throw CCP_Exception(E_FAIL, text, lastError, false, CCP_Exception::kNoLine);
}

void ThrowUserError(HRESULT hr, const std::wstring& text)
{
    const DWORD lastError = GetLastError();
    throw CCP_Exception(hr, text.c_str(), lastError, true, CCP_Exception::kNoLine);
}

void LogUserError(HRESULT hr, const std::wstring& text)
{
    const CCP_Exception error(hr, text.c_str(), GetLastError(), true, CCP_Exception::kNoLine);
    if (const auto log = GetCurrentLog()) {
        log->LogError(&error, text);
    }
}

HRESULT ReportCurrentException(const ReportOptions& options, const std::source_location& frame) noexcept
{
    const int line = static_cast<int>(frame.line());
    try {
        throw;
    } catch (const CCP_Exception& error) {
        return TryToReport(error.hr, options.to, [&](IDisplayErr& display) {
            const std::wstring text =
                FormatExceptionText(display.IsInteractive(), options.task, SourceFileName(frame), error);
            display.Display(error, text, L"Application Error");
        });
    } catch (const std::exception& error) {
        return ReportForeign(CP_E_STD_EXCEPTION, options.to, L"Application - STL Error", [&] {
            return FormatErrorTextA(error.what(), "std::exception", SourceFileName(frame), line);
        });
    } catch (const _com_error& error) {
        return ReportForeign(error.Error(), options.to, L"Application - COM Error", [&] {
            const _bstr_t description = error.Description();
            const wchar_t* message = description;
            return FormatErrorText(message ? message : L"", L"_com_error", SourceFileName(frame), line);
        });
    } catch (...) {
        return ReportForeign(CP_E_UNKNOWN_EXCEPTION, options.to, L"Application - Unexpected Error", [&] {
            return FormatErrorText(L"Unexpected error", L"", SourceFileName(frame), line);
        });
    }
}
