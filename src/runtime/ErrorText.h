#pragma once

// The texts of error reports.

#include <fennick/Exception.h>

#include <windows.h>

#include <string>

/// The system's text for an error code, on one line; empty when it has none.
std::wstring GetSystemErrorText(DWORD error);

/// The report of an exception that is not the library's own.
std::wstring FormatErrorText(const std::wstring& message, const std::wstring& context,
                             const std::wstring& file, int line);

/// The same for texts in the thread's ANSI code page.
std::wstring FormatErrorTextA(const std::string& message, const std::string& context,
                              const std::wstring& file, int line);

/// The report of one of the library's exceptions; the friendly form is for a person to read.
std::wstring FormatExceptionText(bool friendly, const std::wstring& task, const std::wstring& file,
                                 const CCP_Exception& error);

/// Cuts the middle out of a text that would make a message box taller than the screen.
std::wstring ShortenMessageBoxText(const std::wstring& text);
