#pragma once

// The small notations inside the texts and attributes of a language.

#include <optional>
#include <string>
#include <string_view>

/// Begins a stored text that has placeholders to expand. A document's own leading "?" counts as well.
inline constexpr wchar_t kPlaceholderMarker = L'?';

/// Replaces `out` with a document's text as it is stored: \n, \r and \t resolved, and marked if it holds
/// "%app_" in any case.
void DecodeText(std::string_view utf8, std::wstring& out);

/// The number of a text such as "{12}": a brace, a digit and at least one more character.
std::optional<int> ParseTextNumber(std::wstring_view text);

struct TextReference {
    /// The dialog or menu that holds the text; none for the list that the reference stands in.
    std::optional<int> resourceId;
    int index;
};

/// Reads "index" or "resource:index", in digits only. "5:0" means "5", and a first number of 0 is no
/// reference.
std::optional<TextReference> ParseTextReference(std::string_view text);
