#include "language/TextMarkup.h"

#include "runtime/Encoding.h"
#include "runtime/Text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::pair<std::wstring_view, std::wstring_view> kEscapes[] = {
    {L"\\n", L"\n"}, {L"\\r", L"\r"}, {L"\\t", L"\t"}};

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, IsDigit);
}

bool HasPlaceholder(std::string_view text)
{
    constexpr std::string_view kPrefix = "%app_";
    for (std::size_t at = text.find('%'); at != npos; at = text.find('%', at + 1)) {
        if (text.size() - at >= kPrefix.size() && _strnicmp(&text[at], kPrefix.data(), kPrefix.size()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

void DecodeText(std::string_view utf8, std::wstring& out)
{
    out.clear();
    if (HasPlaceholder(utf8)) {
        out += kPlaceholderMarker;
    }
    AppendWide(out, utf8);
    if (utf8.find('\\') != npos) {
        for (const auto& [escape, character] : kEscapes) {
            ReplaceAll(out, escape, character);
        }
    }
}

std::optional<int> ParseTextNumber(std::wstring_view text)
{
    if (text.size() > 2 && text[0] == L'{' && IsDigit(text[1])) {
        return ParseDecimal(text.substr(1));
    }
    return std::nullopt;
}

std::optional<TextReference> ParseTextReference(std::string_view text)
{
    const std::size_t colon = text.find(':');
    const std::string_view head = text.substr(0, colon);
    const std::string_view tail = colon == npos ? "0" : text.substr(colon + 1);
    const int first = ParseDecimal(head);
    const int second = ParseDecimal(tail);
    if (!IsNumber(head) || !IsNumber(tail) || first == 0) {
        return std::nullopt;
    }
    return second == 0 ? TextReference{std::nullopt, first} : TextReference{first, second};
}
