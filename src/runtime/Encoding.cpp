#include "runtime/Encoding.h"

#include "runtime/Errors.h"

#include <algorithm>
#include <type_traits>

namespace {

int Length(auto text)
{
    return static_cast<int>(text.size());
}

// Nearly all names and most values are ASCII, which needs no system call. Appends nothing to `out` and gives
// false for any other text.
template <typename To, typename From>
bool AppendAscii(std::basic_string<To>& out, std::basic_string_view<From> text)
{
    const std::size_t start = out.size();
    out.resize(start + text.size());
    To* next = out.data() + start;
    unsigned allBits = 0;
    for (const From c : text) {
        allBits |= static_cast<std::make_unsigned_t<From>>(c);
        *next++ = static_cast<To>(c);
    }
    if (allBits >= 0x80) {
        out.resize(start);
    }
    return allBits < 0x80;
}

void AppendFromCodePage(std::wstring& out, UINT codePage, std::string_view bytes)
{
    if (bytes.empty() || (codePage == CP_UTF8 && AppendAscii(out, bytes))) {
        return;
    }
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), Length(bytes), nullptr, 0);
    ThrowUnless(size > 0, E_FAIL, L"Calculating multi-byte length");

    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    ThrowUnless(MultiByteToWideChar(codePage, 0, bytes.data(), Length(bytes), &out[start], size), E_FAIL,
                L"Converting multi-byte to wide");
}

void AppendInCodePage(std::string& out, UINT codePage, std::wstring_view text)
{
    if (text.empty() || (codePage == CP_UTF8 && AppendAscii(out, text))) {
        return;
    }
    const int size =
        WideCharToMultiByte(codePage, 0, text.data(), Length(text), nullptr, 0, nullptr, nullptr);
    ThrowUnless(size > 0, CP_E_BAD_ARGUMENT, L"Finding string size");

    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    ThrowUnless(
        WideCharToMultiByte(codePage, 0, text.data(), Length(text), &out[start], size, nullptr, nullptr),
        CP_E_BAD_ARGUMENT, L"Converting string using code page");
}

} // namespace

HRESULT MultiByteToWide(UINT codePage, const char* bytes, int count, std::wstring* out)
{
    return CatchAndReport([&] {
        std::wstring text;
        AppendFromCodePage(text, codePage, {bytes, static_cast<std::size_t>(std::max(count, 0))});
        *out = std::move(text);
    });
}

HRESULT WideToUtf8(const wchar_t* text, int count, std::string* out)
{
    return CatchAndReport([&] {
        std::string bytes;
        AppendUtf8(bytes, {text, static_cast<std::size_t>(std::max(count, 0))});
        *out = std::move(bytes);
    });
}

std::wstring ToWide(UINT codePage, std::string_view bytes)
{
    std::wstring text;
    MultiByteToWide(codePage, bytes.data(), Length(bytes), &text);
    return text;
}

std::string ToUtf8(std::wstring_view text)
{
    std::string bytes;
    WideToUtf8(text.data(), Length(text), &bytes);
    return bytes;
}

std::string ToNarrow(UINT codePage, std::wstring_view text)
{
    try {
        std::string bytes;
        AppendInCodePage(bytes, codePage, text);
        return bytes;
    } catch (const CCP_Exception&) {
        return {};
    }
}

std::string ToUtf8NoThrow(std::wstring_view text) noexcept
{
    try {
        return ToNarrow(CP_UTF8, text);
    } catch (...) {
        try {
            return "Error string conversion failed.";
        } catch (...) {
            return {};
        }
    }
}

void AppendWide(std::wstring& out, std::string_view utf8)
{
    AppendFromCodePage(out, CP_UTF8, utf8);
}

void AppendUtf8(std::string& out, std::wstring_view text)
{
    AppendInCodePage(out, CP_UTF8, text);
}
