#pragma once

// How operations fail: a step throws, and the frame around the operation reports it and returns its HRESULT.

#include <fennick/Exception.h>
#include <fennick/ResultCodes.h>

#include <windows.h>

#include <source_location>
#include <string>
#include <type_traits>

/// Throws a CCP_Exception that names the failed step and carries the last-error code and the caller's line.
[[noreturn]] void ThrowStepError(HRESULT hr, const std::wstring& step,
                                 std::source_location where = std::source_location::current());

/// Throws for a failure; returns a success code, for the operations that pass theirs on.
inline HRESULT ThrowIfFailed(HRESULT hr, const wchar_t* step,
                             std::source_location where = std::source_location::current())
{
    if (FAILED(hr)) {
        ThrowStepError(hr, step, where);
    }
    return hr;
}

/// Throws `hr` unless `outcome` (a flag, a BOOL, a pointer or an owner) is true.
template <typename Outcome>
void ThrowUnless(const Outcome& outcome, HRESULT hr, const wchar_t* step,
                 std::source_location where = std::source_location::current())
{
    if (!outcome) {
        ThrowStepError(hr, step, where);
    }
}

/// The last-error code as a failure; E_FAIL when none was set.
HRESULT GetLastErrorResult();

/// ThrowUnless for a system call, which leaves the cause of its failure in the last-error code.
template <typename Outcome>
void ThrowLastErrorUnless(const Outcome& outcome, const wchar_t* step,
                          std::source_location where = std::source_location::current())
{
    ThrowUnless(outcome, GetLastErrorResult(), step, where);
}

/// Throws E_FAIL without a line.
[[noreturn]] void ThrowError(const wchar_t* text);

/// Throws an exception whose text is a whole sentence for the user.
[[noreturn]] void ThrowUserError(HRESULT hr, const std::wstring& text);

/// Writes such a sentence to the current log, if there is one, for an operation that then goes on.
void LogUserError(HRESULT hr, const std::wstring& text);

enum class ReportTo {
    CurrentLog,
    MessageBoxAndLog,
    Nowhere,
};

struct ReportOptions {
    ReportTo to = ReportTo::CurrentLog;
    /// What the user was doing, for the text of the report.
    const wchar_t* task = L"";
};

/// Reports the exception being handled and gives its HRESULT. Call it from a catch block only.
HRESULT ReportCurrentException(const ReportOptions& options, const std::source_location& frame) noexcept;

/// Runs `body`, which returns an HRESULT or nothing (S_OK). Whatever it throws is reported and returned.
template <typename Body>
HRESULT CatchAndReport(Body&& body, const ReportOptions& options = {},
                       const std::source_location& frame = std::source_location::current()) noexcept
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            body();
            return S_OK;
        } else {
            static_assert(std::is_same_v<std::invoke_result_t<Body>, HRESULT>);
            return body();
        }
    } catch (...) {
        return ReportCurrentException(options, frame);
    }
}
