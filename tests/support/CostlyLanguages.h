#pragma once

// Language documents that cost their loader much or little time in their regular expressions, for the tests
// and the benchmark.

#include "support/OrdinaryPatterns.h"

#include <string>
#include <string_view>

/// `count` menus of one pattern each: a set of 19,000 equivalence classes of "é" (about 114 KB a pattern).
/// Each pattern alone compiles well within a pattern's limit; the whole would hold the loader for seconds.
inline std::string LanguageOfEquivalenceSets(int count = 77)
{
    std::string pattern = "x[";
    for (int i = 0; i < 19000; ++i) {
        pattern += "[=\xc3\xa9=]";
    }
    pattern += "]";
    std::string document = "<translation>";
    for (int id = 1; id <= count; ++id) {
        document += "<menu id='" + std::to_string(id) + "'><res id='1' regex='" + pattern + "'/></menu>";
    }
    return document + "</translation>";
}

/// An ordinary file: string table 2 holds `count` lists of 300 whole words, \b(?:w1|...|w300)\b, after the
/// entries given.
inline std::string LanguageOfWordLists(int count = 130, const std::string& entriesBefore = "")
{
    std::string document = "<translation><string id='2'>" + entriesBefore;
    for (int id = 1; id <= count; ++id) {
        std::string words;
        for (int word = 0; word < 300; ++word) {
            words += (word ? "|term" : "term") + std::to_string(id * 1000 + word);
        }
        document += "<res id='" + std::to_string(id) + "' regex='\\b(?:" + words + ")\\b'/>";
    }
    return document + "</string></translation>";
}

/// A translation of some size: the lists of LanguageOfWordLists, and the ordinary patterns as entries 1001
/// on.
inline std::string LanguageOfOrdinaryPatternsAndWordLists(int lists)
{
    std::string ordinary;
    int id = 1001;
    for (const std::string& pattern : OrdinaryPatterns()) {
        ordinary += "<res id='" + std::to_string(id++) + "' regex='" + EscapedForXml(pattern) + "'/>";
    }
    return LanguageOfWordLists(lists, ordinary);
}

/// `count` menus of one pattern each (as the attribute holds it, XML escapes included), or of one text.
inline std::string LanguageOfCopies(const std::string& pattern, int count, bool asText = false)
{
    std::string document = "<translation>";
    for (int id = 1; id <= count; ++id) {
        document += "<menu id='" + std::to_string(id) + "'><res id='1' " + (asText ? "text='" : "regex='") +
                    pattern + "'/></menu>";
    }
    return document + "</translation>";
}

/// `count` menus of one pattern each (or of one text): 1,720 recursions into one group of 20,000 wild cards
/// (27 KB a pattern). For each recursion Boost scans the group that it enters.
inline std::string LanguageOfRecursions(int count = 11, bool asText = false)
{
    using ordinary_patterns::Repeated;
    return LanguageOfCopies("(" + Repeated(".", 20'000) + ")" + Repeated("(?1)", 1720), count, asText);
}

/// The documents whose patterns each compile at once but cost their loader most for their size: first
/// `lookBehinds` menus of one look-behind of 49,990 class escapes (100 KB a pattern), then `dots` entries of
/// the pattern "." over the four dialogs 1000 to 1003 (27 bytes an entry). With `asText`, each pattern is a
/// text instead, which the loader stores alike but never compiles: the yardstick that the patterns are held
/// against.
inline std::string LanguageOfCheapPatterns(int lookBehinds, int dots, bool asText = false)
{
    const std::string attribute = asText ? "text" : "regex";
    std::string document =
        LanguageOfCopies("(?&lt;=" + ordinary_patterns::Repeated("\\W", 49990) + ")", lookBehinds, asText);
    document.resize(document.size() - std::string_view("</translation>").size());
    constexpr int kDialogs = 4;
    for (int dialog = 0; dialog < kDialogs; ++dialog) {
        document += "<dialog id='" + std::to_string(1000 + dialog) + "'>";
        const int first = dots / kDialogs * dialog;
        const int last = dialog + 1 == kDialogs ? dots : dots / kDialogs * (dialog + 1);
        for (int entry = 1; entry <= last - first; ++entry) {
            document += "<res id='" + std::to_string(entry) + "' " + attribute + "='.'/>";
        }
        document += "</dialog>";
    }
    return document + "</translation>";
}
