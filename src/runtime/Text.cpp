/*
 * Converts and rewrites strings: bytes and numbers to hex, decimal text to int, replacement, XML
 * entities and letter case. The narrow and wide overloads of ParseDecimal and ReplaceAll share one
 * template each, so both widths follow the same rules. Escaping and unescaping are repeated
 * ReplaceAll passes in the order of the entity table. No state is kept between calls, but the case
 * functions depend on the locale in force.
 */
#include "runtime/Text.h"

#include <windows.h>

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cwchar>
#include <limits>

namespace {

// The ampersand comes first, so that escaping leaves the other entities alone.
constexpr std::pair<std::wstring_view, std::wstring_view> kXmlEntities[] = {
    {L"&", L"&amp;"}, {L"<", L"&lt;"}, {L">", L"&gt;"}, {L"'", L"&apos;"}, {L"\"", L"&quot;"},
};

template <typename Char>
int ParseDecimalOf(std::basic_string_view<Char> text)
{
    auto next = std::ranges::find_if_not(text, [](Char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    const bool negative = next != text.end() && *next == '-';
    if (negative || (next != text.end() && *next == '+')) {
        ++next;
    }

    // The negative limit is one greater, since int reaches one further below zero. Clamping after
    // each digit keeps value * 10 + 9 well inside 64 bits however many digits follow:
    // "99999999999" stays at 2147483647, and "-2147483649" ends as -2147483648.
    const std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    std::int64_t value = 0;
    for (; next != text.end() && *next >= '0' && *next <= '9'; ++next) {
        value = std::min(value * 10 + (*next - '0'), limit);
    }
    return static_cast<int>(negative ? -value : value);
}

template <typename Char>
void ReplaceAllOf(std::basic_string<Char>& text, std::basic_string_view<Char> find,
                  std::basic_string_view<Char> with)
{
    // An empty `find` would match everywhere without moving on, so it counts as not found.
    std::size_t found = find.empty() ? text.npos : text.find(find);
    if (found == text.npos) {
        return;
    }

    std::basic_string<Char> result;
    result.reserve(text.size());
    std::size_t copied = 0;
    // The search resumes behind each match in the old text, so inserted text is not searched
    // again: replacing "aa" by "b" in "aaa" gives "ba". `text` changes only after the loop, so
    // `find` and `with` may be views into it.
    for (; found != text.npos; found = text.find(find, copied)) {
        result.append(text, copied, found - copied).append(with);
        copied = found + find.size();
    }
    result.append(text, copied);
    text = std::move(result);
}

} // namespace

std::wstring BytesToHexW(const unsigned char* data, int count)
{
    constexpr std::wstring_view kDigits = L"0123456789abcdef";
    std::wstring hex;
    for (int i = 0; i < count; ++i) {
        hex += kDigits[data[i] / 16U];
        hex += kDigits[data[i] % 16U];
    }
    return hex;
}

std::string UInt64ToHexA(std::uint64_t value)
{
    // Sixteen hex digits hold any 64-bit value, so to_chars cannot run out of room; zero gives
    // "0".
    std::array<char, 16> digits{};
    return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr};
}

std::wstring UInt64ToHexW(std::uint64_t value)
{
    const std::string digits = UInt64ToHexA(value);
    // Hex digits are ASCII, so widening them one by one is a correct conversion.
    return {digits.begin(), digits.end()};
}

int ParseDecimal(std::string_view text)
{
    return ParseDecimalOf(text);
}

int ParseDecimal(std::wstring_view text)
{
    return ParseDecimalOf(text);
}

int SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out)
{
    // Each piece is a view that ends with the visit, so it is copied into `out` here.
    ForEachPiece(text, separator, [&](std::wstring_view piece) { out.emplace_back(piece); });
    return static_cast<int>(out.size());
}

std::wstring JoinWithComma(const std::vector<std::wstring>& items)
{
    return JoinStrings(items.begin(), items.end(), L",", false);
}

void ReplaceAll(std::wstring& text, std::wstring_view find, std::wstring_view with)
{
    ReplaceAllOf(text, find, with);
}

void ReplaceAll(std::string& text, std::string_view find, std::string_view with)
{
    ReplaceAllOf(text, find, with);
}

void EscapeXml(std::wstring& text)
{
    for (const auto& [character, entity] : kXmlEntities) {
        ReplaceAll(text, character, entity);
    }
}

void UnescapeXml(std::wstring& text)
{
    for (const auto& [character, entity] : kXmlEntities) {
        ReplaceAll(text, entity, character);
    }
}

std::wstring ToLower(std::wstring text)
{
    boost::algorithm::to_lower(text);
    return text;
}

std::wstring ToUpper(std::wstring text)
{
    boost::algorithm::to_upper(text);
    return text;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool IsWholeUtf16(std::wstring_view text)
{
    bool pairIsOpen = false;
    for (const wchar_t c : text) {
        // A low half must come exactly when the unit before it was a high half. A high half
        // followed by "a" fails here at the "a"; one at the very end is caught by the return
        // below.
        if (IS_LOW_SURROGATE(c) != pairIsOpen) {
            return false;
        }
        pairIsOpen = IS_HIGH_SURROGATE(c);
    }
    return !pairIsOpen;
}

// _wcsicmp compares the characters as towlower gives them, in the same locale.
std::wstring FoldCase(std::wstring text)
{
    std::ranges::transform(text, text.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return text;
}

bool LessNoCase(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
}
