#pragma once

// Conversions between UTF-16 and bytes. Invalid sequences become the replacement character.

#include <windows.h>

#include <string>
#include <string_view>

/// A `count` of 0 or less gives the empty text. After a failure, which is reported, `out` is unchanged.
HRESULT MultiByteToWide(UINT codePage, const char* bytes, int count, std::wstring* out);
HRESULT WideToUtf8(const wchar_t* text, int count, std::string* out);

/// Empty after a failure, which is reported.
std::wstring ToWide(UINT codePage, std::string_view bytes);
std::string ToUtf8(std::wstring_view text);

/// Empty after a failure, which is not reported.
std::string ToNarrow(UINT codePage, std::wstring_view text);

/// For the logs, which must not report their own failures to a log.
std::string ToUtf8NoThrow(std::wstring_view text) noexcept;

/// ToWide and ToUtf8 onto the end of `out`, for loops that reuse one buffer. These throw their failures.
void AppendWide(std::wstring& out, std::string_view utf8);
void AppendUtf8(std::string& out, std::wstring_view text);
