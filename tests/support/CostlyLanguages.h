#pragma once

// Language documents that cost their loader much or little time in their regular expressions, for the tests
// and the benchmark.

#include <string>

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

/// An ordinary file: string table 2 holds `count` lists of 300 whole words, \b(?:w1|...|w300)\b.
inline std::string LanguageOfWordLists(int count = 130)
{
    std::string document = "<translation><string id='2'>";
    for (int id = 1; id <= count; ++id) {
        std::string words;
        for (int word = 0; word < 300; ++word) {
            words += (word ? "|term" : "term") + std::to_string(id * 1000 + word);
        }
        document += "<res id='" + std::to_string(id) + "' regex='\\b(?:" + words + ")\\b'/>";
    }
    return document + "</string></translation>";
}
