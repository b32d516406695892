#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Two lower-case digits a byte.
std::wstring BytesToHexW(const unsigned char* data, int count);

/// Lower-case digits without leading zeros.
std::string UInt64ToHexA(std::uint64_t value);
std::wstring UInt64ToHexW(std::uint64_t value);

/// Reads like atoi: white space, a sign, then digits up to the first other character; 0 without any. A number
/// that does not fit gives the nearest one that does.
int ParseDecimal(std::string_view text);
int ParseDecimal(std::wstring_view text);

/// Left to right, in one pass. An empty `find` changes nothing.
void ReplaceAll(std::wstring& text, std::wstring_view find, std::wstring_view with);
void ReplaceAll(std::string& text, std::string_view find, std::string_view with);

/// Appends the non-empty pieces to `out` and gives its new size. U+0005 in a piece stands for the separator.
int SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out);

/// Calls `visit` with each piece that SplitString appends, in order, without a copy of the text: a piece is a
/// view that lasts until `visit` returns. A U+0006 in the text cuts as the separator does.
template <typename Visit>
void ForEachPiece(std::wstring_view text, std::wstring_view separator, const Visit& visit)
{
    constexpr wchar_t kLiteralSeparator = L'\x05';
    constexpr wchar_t kCut = L'\x06';
    const wchar_t stopChars[] = {kCut, separator.empty() ? kCut : separator.front()};
    const std::wstring_view stops(stopChars, std::size(stopChars));

    std::wstring unmarked;
    std::size_t start = 0;
    const auto cutAt = [&](std::size_t end, std::size_t next) {
        if (end > start) {
            std::wstring_view piece = text.substr(start, end - start);
            if (piece.find(kLiteralSeparator) != piece.npos) {
                unmarked.assign(piece);
                if (separator.size() == 1) {
                    std::ranges::replace(unmarked, kLiteralSeparator, separator.front());
                } else {
                    ReplaceAll(unmarked, std::wstring_view(&kLiteralSeparator, 1), separator);
                }
                piece = unmarked;
            }
            visit(piece);
        }
        start = next;
    };
    for (std::size_t at = text.find_first_of(stops); at != text.npos; at = text.find_first_of(stops, at)) {
        if (!separator.empty() && text.substr(at).starts_with(separator)) {
            cutAt(at, at + separator.size());
            at += separator.size();
        } else if (text[at] == kCut) {
            cutAt(at, at + 1);
            ++at;
        } else {
            ++at;
        }
    }
    cutAt(text.size(), text.size());
}

/// With `quote`, an item that holds the separator goes between double quotes.
template <typename Iterator>
std::wstring JoinStrings(Iterator first, Iterator last, const wchar_t* separator, bool quote)
{
    std::wstring joined;
    for (Iterator item = first; item != last; ++item) {
        if (item != first) {
            joined += separator;
        }
        const std::wstring_view mark = quote && item->find(separator) != std::wstring::npos ? L"\"" : L"";
        joined.append(mark).append(*item).append(mark);
    }
    return joined;
}

std::wstring JoinWithComma(const std::vector<std::wstring>& items);

/// Writes the five special characters of XML as their entities.
void EscapeXml(std::wstring& text);

/// The reverse, one entity after the other and "&amp;" first, so that even "&amp;lt;" becomes "<".
void UnescapeXml(std::wstring& text);

/// By the global locale, which by default knows A to Z only.
std::wstring ToLower(std::wstring text);
std::wstring ToUpper(std::wstring text);

/// By the C runtime's comparison, which by default folds A to Z only.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
/// False where half of a surrogate pair stands alone: no character, which UTF-8 cannot hold, nor a file name.
bool IsWholeUtf16(std::wstring_view text);

/// The text as EqualsNoCase compares it: two texts are equal without case just when their folded forms are
/// equal, so that these can key a hash table.
std::wstring FoldCase(std::wstring text);
bool LessNoCase(const std::wstring& a, const std::wstring& b);

/// Cuts a buffer that a system call has filled at its first NUL.
template <typename Char>
void CutAtNul(std::basic_string<Char>& text)
{
    text.resize(std::char_traits<Char>::length(text.c_str()));
}
