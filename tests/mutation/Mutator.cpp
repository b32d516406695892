/*
 * Turns a valid sample into a damaged copy by one or more random edits of its bytes. Next picks
 * the sample, has Damage change it and caps the size. Every choice draws on the one seeded
 * generator, so adding, removing or reordering a draw changes all the copies that follow for a
 * given seed.
 */
#include "mutation/Mutator.h"

#include <algorithm>
#include <string_view>

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kMaxSize = 64 << 10;

// What tends to matter to a reader: extreme numbers, as text and as bytes, markup, and broken encodings.
constexpr std::string_view kTokens[] = {
    "",
    "0",
    "-1",
    "99999",
    "100000",
    "2147483647",
    "-2147483648",
    "ffffffffffffffffff",
    "1:1",
    "N5",
    " ",
    "\0\0\0\0"sv,
    "\xff\xff\xff\xff",
    "\xff\xff\xff\x7f",
    "\0\0\0\x80"sv,
    "\x01\0"sv,
    "<",
    "<a>",
    "</a>",
    "/>",
    "\"",
    "<!--",
    "<![CDATA[ ]]>",
    "<?x?>",
    "&",
    "&#0;",
    "&#13;",
    "&#xD800;",
    "&amp;lt;",
    "=",
    "ANg=",
    "(",
    "(a|)*",
    "\\",
    "{9999}",
    "%app_",
    "?",
    "\xc3",
    "\xed\xa0\x80",
    "\r\n",
};

} // namespace

std::string Mutator::Next()
{
    std::string bytes = Pick(m_samples);
    // Mostly one change, so that many copies get past the parser.
    do {
        Damage(bytes);
    } while (Below(3) == 0);
    bytes.resize(std::min(bytes.size(), kMaxSize));
    return bytes;
}

void Mutator::Damage(std::string& bytes)
{
    // May equal the size, which std::string accepts as a position and which lets the edits append.
    const std::size_t at = Below(bytes.size() + 1);
    const std::size_t length = 1 + Below(24);
    const std::string_view token = Pick(kTokens);

    switch (Below(9)) {
    case 0:
        bytes.resize(at);
        break;
    case 1:
        bytes.erase(at, length);
        break;
    case 2:
        bytes.replace(at, 1, 1, static_cast<char>(Below(256)));
        break;
    case 3:
        bytes.insert(at, token);
        break;
    case 4:
        bytes.replace(at, token.size(), token);
        break;
    case 5: {
        const std::string& other = Pick(m_samples);
        // Splices in 4 to 100 bytes of a sample, fewer near its end. Samples must not be empty, as
        // Below(0) would divide by zero.
        bytes.insert(at, other, Below(other.size()), length * 4);
        break;
    }
    case 6: {
        const std::string piece = bytes.substr(at, length);
        // Makes 1 to 1024 copies, a power of two, so one edit adds at most 24 KB.
        for (std::size_t copies = std::size_t{1} << Below(11); copies > 0; --copies) {
            bytes.insert(at, piece);
        }
        break;
    }
    // Both 7 and 8 come here, so this edit is twice as likely as each other one.
    default:
        // The next attribute's value or element's text.
        if (const std::size_t start = bytes.find_first_of("\">", at); start != std::string::npos) {
            // In b="x" only the x is replaced. Without a closing mark the count becomes huge, and
            // replace then stops at the end of the string.
            bytes.replace(start + 1, bytes.find_first_of("\"<", start + 1) - start - 1, token);
        }
    }
}
