/*
 * Supplies a list of regular expressions as plain text, written partly as raw literals and partly
 * through two generators that repeat a fragment or join numbered words, so that patterns of many
 * kilobytes take one line of source. The list is built anew at each call and shares no state. A
 * caller that wants to put a pattern into a language file passes it through the XML escaping at
 * the end, since the list itself is unescaped.
 */
#pragma once

// Patterns as translators write them, long ones included, for the tests and the calibration: Boost compiles
// each in well under 20 ms, and the regex guard must accept every one.

#include <string>
#include <string_view>
#include <vector>

namespace ordinary_patterns {

// Puts nothing between the copies, so an open group must be balanced by a second call, as 150
// copies of "(?:" are by 150 of ")". A count of zero or less gives an empty text.
inline std::string Repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// Words of one length from 100 on, as a look-behind needs them.
inline std::string Words(int count, const std::string& before = "", const std::string& after = "")
{
    std::string result;
    // Words(2, "<", ">") gives "<word100>|<word101>". The numbers keep three digits up to a count
    // of 900; from word1000 on the lengths differ, which a look-behind would not take.
    for (int i = 100; i < 100 + count; ++i) {
        // The bar goes before every word but the first, so that no empty alternative arises at
        // either end. No group is put around the result: a caller that adds text beside it must
        // add the group too.
        result.append(i > 100 ? "|" : "")
            .append(before)
            .append("word")
            .append(std::to_string(i))
            .append(after);
    }
    return result;
}

} // namespace ordinary_patterns

/// Sixty patterns, in UTF-8 as a language file holds them before XML escapes them.
inline std::vector<std::string> OrdinaryPatterns()
{
    using ordinary_patterns::Repeated;
    using ordinary_patterns::Words;
    // Each word has seven characters, so 500 of them with their bars take 3,999. The list occurs
    // twice, which makes this pattern a little over 8,000 characters long.
    const std::string lists = "^\\s*(?:" + Words(500) + ")(?:[-,;]\\s*(?:" + Words(500) + "))*$";
    return {
        R"([[(]\s*(\d+)\s*[])])",
        R"(^[[{]\s*(\w+)\s*[]}]\s*=\s*(.*)$)",
        R"((?x) \b [A-Z] \w* \b)",
        R"((?x) ^ (\d{4}) - (\d{2}) - (\d{2}) $  # ISO date)",
        R"(\Q(?x)\E[a-z]+)",
        Repeated(R"((?:\s*,\s*[A-Za-z]+)?)", 40),
        Repeated(R"((?:[,;]\s*\w+)?)", 20),
        lists,
        "^(a|b|c|d)(e|f|g|h)(i|j|k|l)(m|n|o|p)(q|r|s|t)(u|v|w|x)(y|z|0|1)?$",
        Words(170, "\\b", "\\b"),
        "(?:(?:" + Words(200) + ")\\s*)+",
        Repeated("(?:one|two|three|four)?", 40) + Repeated("(a|b)*", 60),
        R"(^[[:alpha:]][[:alnum:]_ -]{0,250}$|^colou?r(?:s|ed)?\b)",
        R"((?<=USD|EUR)\d+(?:[.,]\d\d)?(?=\s|$))",
        "(?:" + Repeated("(a|)", 100) + ")*",
        std::string("(?i:stra\xc3\x9f") + R"(e)|(?-i)[^\]\[(){}|]+)",
        "a*" + Repeated("(b*|c?|\\R*)", 60),
        Words(200, "<", ">"),
        Words(400, "", "$"),
        Words(400, "\\<", "\\>"),
        "(?<=" + Words(200) + ")x",
        R"(^(?<year>\d{4})-(?<month>\d\d)-(?'day'\d\d)$)",
        R"((?<paren>\((?:[^()]++|(?&paren))*\)))",
        R"(^(?(?=\d)\d{3}-\d{4}|[A-Z]{3})$)",
        R"([[:<:]]word[[:>:]]|[[=e=]]|[[.hyphen.]])",
        R"((?#a comment with ( and [)colou?r)",
        Repeated("()", 1000) + "(?1)",
        Repeated("(?:", 150) + "a" + Repeated(")", 150),
        Repeated("(?:", 150) + std::string(5000, 'a') + Repeated(")*", 150),
        Repeated("(?:", 100) + Words(2250) + Repeated(")", 100),
        R"((\d{1,2})[./-](\d{1,2})[./-](\d{2,4}|\d{2}))",
        R"(^(?:(?:25[0-5]|2[0-4]\d|1?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|1?\d?\d)$)",
        R"(^[\w.+-]+@[\w-]+(?:\.[\w-]+)+$)",
        R"(\b(?:https?|ftp)://[^\s/$.?#].[^\s]*\b)",
        R"((?#a comment)colou?r)",
        R"(^[[:upper:]][[:lower:]]+(?:[ -][[:upper:]][[:lower:]]+)*$)",
        R"(^\h*(\d+)\h*x\h*(\d+)\h*$)",
        R"(^[^\\/:*?"<>|\r\n]+$)",
        R"(\b(\w+)\s+\1\b)",
        R"(^\+?\d{1,3}[\s.-]?\(?\d{2,4}\)?[\s.-]?\d{3,4}[\s.-]?\d{3,4}$)",
        R"(^#?(?:[0-9a-f]{3}){1,2}$)",
        R"(\x{e9}|\x{e8}|\x{ea}|\N{hyphen})",
        R"((?i)^(?:jan|feb|m[aä]r|apr|ma[iy]|jun|jul|aug|sep|o[ck]t|nov|de[cz])[a-z]*\.?$)",
        R"(^(?=.*\d)(?=.*[a-z])(?=.*[A-Z]).{8,64}$)",
        R"((?<![\w.])\d+(?:\.\d+)?%(?!\w))",
        R"(\A\s*(?:--|#|;).*\z)",
        R"(^[A-Z]:\\(?:[^\\/:*?"<>|\r\n]+\\)*[^\\/:*?"<>|\r\n]*$)",
        R"(\$\{(\w+)(?::-([^}]*))?\})",
        R"((?:\d{1,3}(?:[,.' ]\d{3})*|\d+)(?:[.,]\d+)?)",
        R"((?s)<!--.*?-->)",
        R"((?m)^\s*\[(?<section>[^\]]+)\]\s*$)",
        R"(\b(?:[01]?\d|2[0-3]):[0-5]\d(?::[0-5]\d)?\s*(?:[AaPp]\.?[Mm]\.?)?\b)",
        R"(^(?>\w+)-\d+$)",
        R"(^[\p{L}\p{N}_][\p{L}\p{N}_ .-]{0,63}$)",
        R"((?|(\d+)px|(\d+)pt))",
        "\\b(?:" + Words(300) + ")\\b",
        Repeated(R"(\s*[,;]?\s*(?:\d+|[a-z]+))", 30),
        R"(^"(?:[^"\\]|\\.)*"$)",
        R"(^(?:\w+\.)*\w+@(?:\w+\.)+[a-z]{2,}$|^\d{5}(?:-\d{4})?$)",
        R"(\R{2,}|\t+|\x20{2,})",
    };
}

/// The pattern as a language file's attribute holds it.
inline std::string EscapedForXml(std::string_view text)
{
    std::string escaped;
    // Each character of the input is looked at once, so the ampersands written here are not
    // escaped again: "<&" becomes "&lt;&amp;". Both kinds of quote are replaced, so the result
    // fits an attribute in either. The bytes of a UTF-8 sequence match no case and pass through
    // unchanged.
    for (const char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
