/*
 * Parses XML once two linear scans have found no flood in it, and reads attributes and contents
 * back as UTF-8 or wide text. The scans see the same text as the parser, cut at the first NUL. The
 * UTF-8 readers return views into the document's storage, which must outlive them; the wide
 * readers convert these into strings of their own.
 */
#include "runtime/Xml.h"

#include "runtime/Encoding.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Far above anything that a file of ours holds, and low enough to keep the parser's time linear.
constexpr int kMaxAttributesPerElement = 256;
constexpr int kMaxUnfinishedReferences = 256;
constexpr std::size_t kLongestReference = 32;

// Markup without attributes, in the order in which the parser tells it apart.
constexpr std::pair<std::string_view, std::string_view> kOtherMarkup[] = {
    {"<?", "?>"}, {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<!", ">"}};

std::size_t FindEndOfOtherMarkup(std::string_view text, std::size_t start)
{
    // The caller has seen "<?" or "<!", so one entry always matches. The plain "<!" must stay
    // last, as it also begins the two entries before it.
    const auto* markup = std::ranges::find_if(
        kOtherMarkup, [&](const auto& candidate) { return text.substr(start).starts_with(candidate.first); });
    return text.find(markup->second, start + markup->first.size());
}

// The parser compares each attribute with all those before it.
bool HasAttributeFlood(std::string_view text)
{
    for (std::size_t at = text.find('<'); at != npos && at + 1 < text.size(); at = text.find('<', at)) {
        if (text[at + 1] == '?' || text[at + 1] == '!') {
            at = FindEndOfOtherMarkup(text, at);
            continue;
        }
        // Each opening quote counts as one attribute, and the scan jumps to its closing quote, so
        // a ">" inside a value does not end the tag. An unclosed quote moves to the end of the
        // text and stops both loops.
        for (int attributes = 0; at < text.size() && text[at] != '>'; ++at) {
            if (const char quote = text[at]; quote == '"' || quote == '\'') {
                if (++attributes > kMaxAttributesPerElement) {
                    return true;
                }
                at = std::min(text.find(quote, at + 1), text.size());
            }
        }
    }
    return false;
}

// The parser searches the rest of the text for the semicolon of each "&#".
bool HasReferenceFlood(std::string_view text)
{
    int unfinished = 0;
    for (std::size_t at = text.find("&#"); at != npos; at = text.find("&#", at + 1)) {
        // The count runs over the whole text, and the 257th unfinished reference refuses it.
        if (text.substr(at, kLongestReference).find(';') == npos && ++unfinished > kMaxUnfinishedReferences) {
            return true;
        }
    }
    return false;
}

} // namespace

tinyxml2::XMLError ParseXml(const std::string& text, tinyxml2::XMLDocument& document)
{
    const std::string_view upToNul = std::string_view(text).substr(0, text.find('\0'));
    if (HasAttributeFlood(upToNul) || HasReferenceFlood(upToNul)) {
        return tinyxml2::XML_ERROR_PARSING;
    }
    return document.Parse(upToNul.data(), upToNul.size());
}

std::string_view AttributeUtf8(const tinyxml2::XMLElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    // A string_view must not be built from a null pointer.
    return value ? value : "";
}

std::wstring AttributeText(const tinyxml2::XMLElement& element, const char* name)
{
    std::wstring text;
    AppendWide(text, AttributeUtf8(element, name));
    return text;
}

std::string_view ContentUtf8(const tinyxml2::XMLElement* element)
{
    const tinyxml2::XMLNode* content = element ? element->FirstChild() : nullptr;
    return content ? content->Value() : "";
}

std::wstring ContentText(const tinyxml2::XMLElement* element)
{
    std::wstring text;
    AppendWide(text, ContentUtf8(element));
    return text;
}
