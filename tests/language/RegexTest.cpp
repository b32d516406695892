#include "language/RegexCompiler.h"
#include "runtime/Encoding.h"
#include "runtime/Handles.h"
#include "support/LanguageFixture.h"
#include "support/OrdinaryPatterns.h"
#include "support/SmallStack.h"

#include <fennick/ResultCodes.h>

#include <cstdint>
#include <functional>

namespace {

class LanguageRegex : public LanguageFixture {
protected:
    bool Finds(int id, const std::wstring& text)
    {
        return boost::regex_search(text, *language->GetRegexMgr()->GetRegex(id));
    }

    HRESULT LoadPattern(const std::string& pattern)
    {
        return language->LoadXml(Document(MainTable("<res id='1' regex='" + pattern + "'/>")));
    }
};

using ordinary_patterns::Repeated;
using ordinary_patterns::Words;

TEST_F(LanguageRegex, CaseIsIgnoredBeyondAsciiUnlessTheEntrySaysOtherwise)
{
    Load(MainTable("<res id='1' regex='^\xc3\xa9$'/><res id='2' regex='^\xc3\xa9$' case='1x'/>"
                   "<res id='3' regex='^\xd0\xb6$' case='true'/><res id='4' text='^\xc3\xa9$'/>"
                   "<res id='5' regex='^[d-f]$' case='1'/>"));

    EXPECT_TRUE(Finds(1, L"\u00c9"));
    EXPECT_FALSE(Finds(2, L"\u00c9"));
    EXPECT_TRUE(Finds(2, L"\u00e9"));
    EXPECT_TRUE(Finds(3, L"\u0416"));
    EXPECT_TRUE(Finds(4, L"\u00c9"));
    EXPECT_TRUE(Finds(5, L"\u00e9")) << "a range follows the collation";
}

TEST_F(LanguageRegex, AnEntryOfAnyListIsAlsoItsTextAndReplacesTheExpression)
{
    Load(MainTable("<res id='1' regex='first'/>") + R"(<menu id='5'><res id='1' regex='a\tb'/></menu>)");

    EXPECT_EQ(language->GetRegex(1)->str(), L"a\\tb");
    EXPECT_EQ(Text(5, 1), L"a\tb");
    EXPECT_EQ(Text(-2, 1), L"first");
}

TEST_F(LanguageRegex, AnExpressionMadeFromATextIsKeptUntilTheManagerIsCleared)
{
    Load(MainTable("<res id='7' text='old'/><res id='8' text='('/>"));
    const auto first = language->GetRegex(7);
    EXPECT_THROW(language->GetRegex(8), boost::regex_error);

    Load(MainTable("<res id='7' text='new'/><res id='8' text='mended'/>"));
    EXPECT_EQ(language->GetRegex(7), first);
    EXPECT_EQ(language->GetRegex(8)->str(), L"mended");

    language->Clear();
    EXPECT_TRUE(Finds(7, L"anything"));
    EXPECT_NE(language->GetRegex(0), language->GetRegex(0));
}

// The language must not lose an entry to the guard that Boost compiles quickly, whatever syntax it uses.
TEST_F(LanguageRegex, WhatATranslatorWritesCompilesEvenWhenItIsLong)
{
    const std::vector<std::string> patterns = OrdinaryPatterns();
    OnSmallStack([&] {
        for (const std::string& pattern : patterns) {
            EXPECT_EQ(LoadPattern(EscapedForXml(pattern)), S_OK) << pattern.substr(0, 40);
        }
    });
}

// Boost compiles each of these in under 20 ms: thousands of alternatives each led by a set of two letters,
// which case ignored folds for each of them; line ends, each a set of six; one name given to many groups,
// which Boost's sort of the names never moves. In UTF-8.
std::vector<std::string> PatternsOfOneCheapShapeRepeated()
{
    std::string words;
    std::string sets;
    for (int i = 0; i < 2000; ++i) {
        words += (i ? "|[Ww]ord" : "[Ww]ord") + std::to_string(100 + i);
        // A letter and one of U+00E0 to U+00FF.
        sets += std::string(i ? "|[" : "[") + static_cast<char>('a' + i % 26) + "\xc3" +
                static_cast<char>(0xa0 + i % 32) + "]";
    }
    return {"\\b(?:" + words + ")\\b", "(?:" + sets + ")+", Repeated("\\R", 800), Repeated("(?<n>a)", 14000)};
}

TEST_F(LanguageRegex, PatternsThatBoostCompilesQuicklyAreAcceptedWhateverShapeTheyRepeat)
{
    const std::vector<std::string> patterns = PatternsOfOneCheapShapeRepeated();
    const std::wstring found[] = {L"a WORD2099 here", L"\u00c0", std::wstring(800, L'\n'),
                                  std::wstring(14000, L'A')};
    ASSERT_EQ(patterns.size(), std::size(found));
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        ASSERT_EQ(LoadPattern(EscapedForXml(patterns[i])), S_OK) << patterns[i].substr(0, 40);
        EXPECT_TRUE(Finds(1, found[i])) << patterns[i].substr(0, 40);
    }
}

// Each of these overflowed a small stack or ran for seconds to minutes when given to Boost unchecked.
TEST_F(LanguageRegex, APatternThatWouldStallOrOverflowTheCompilerIsRefused)
{
    const std::string patterns[] = {
        Repeated("$", 1000),
        Repeated("\\&gt;", 1000),
        "(?:(?:" + Words(1000, "", "") + ")\\s*)+",
        "(?:" + Repeated("(|)", 40) + ")*",
        "(?:" + Repeated("(||)", 14) + ")+",
        "(?&lt;=" + Repeated("(a|b|c|d)", 14) + ")",
        "(?&lt;=" + Repeated("a|", 10000) + "a)",
        "(?(?&lt;!" + Repeated("\\Qa\\E|", 10000) + "a)x|y)",
        // With a recursion, Boost scans the whole machine at the end of every group.
        Repeated("()", 40000) + "(?1)",
        // A look-behind walks what follows each of its alternatives; a width that Boost's count wraps is no
        // width at all to it; each repeat of a group moves all that the group holds; and each recursion scans
        // the group it enters.
        "(?&lt;=(?:" + Repeated("a|", 9000) + "a)" + Repeated("^", 888) + ")",
        R"((?&lt;=\d{4294967296})(?:)" + Repeated("(||)", 14) + ")+",
        Repeated("(?:", 100) + Repeated(".*", 48000) + Repeated(")*+", 100),
        "((?:x)*y" + Repeated(".", 50000) + ")" + Repeated("(?1)", 3000),
        // Quoting, sets, comments and free spacing hide nothing.
        R"((?&lt;=\Q)\E[)]\))" + Repeated("(a|b|c|d)", 14) + ")",
        "(?&lt;=[[.].])]" + Repeated("(a|b|c|d)", 14) + ")",
        "(?#)(?:" + Repeated("(|)", 40) + ")*",
        "(?x)(?:" + Repeated("( | )", 40) + ")*",
        "(?:" + Repeated("(?i)(?:|)", 40) + ")*",
    };
    OnSmallStack([&] {
        for (const std::string& pattern : patterns) {
            EXPECT_EQ(LoadPattern(pattern), CP_E_STD_EXCEPTION) << pattern.substr(0, 40);
        }
    });
}

// Each pattern alone compiles in some tens of milliseconds; a document of many would hold its loader for
// long.
TEST_F(LanguageRegex, ADocumentStopsAtThePatternThatWouldSpendItsBudget)
{
    std::string costly = "(?:";
    for (int i = 0; i < 300; ++i) {
        costly +=
            (i ? "|[a-" : "[a-") + std::string(1, static_cast<char>('b' + i % 24)) + "]" + std::to_string(i);
    }
    costly += ")+";
    constexpr int kCopies = 30;
    std::string menus;
    for (int id = 1; id <= kCopies; ++id) {
        menus += "<menu id='" + std::to_string(id) + "'><res id='1' regex='" + costly + "'/></menu>";
    }

    EXPECT_EQ(language->LoadXml(Document(menus)), CP_E_STD_EXCEPTION);
    int loaded = 0;
    while (loaded < kCopies && !Text(loaded + 1, 1).empty()) {
        ++loaded;
    }
    EXPECT_GT(loaded, 1);
    EXPECT_LT(loaded, kCopies);
    EXPECT_EQ(language->LoadXml(Document(menus.substr(0, menus.find("<menu id='2'")))), S_OK)
        << "the next document has a budget of its own";
}

std::wstring Wide(const std::string& text)
{
    return {text.begin(), text.end()};
}

// What a document is charged for each of these patterns, against what its guarded compile took where the
// prices were measured (bench/RegexCalibration.cpp): never less than two thirds of it, so that the budget
// alone keeps a document of any of them within about a second. No clock is read for so little.
TEST(RegexBudget, EachPatternIsChargedAtLeastTwoThirdsOfWhatCompilingItTakes)
{
    std::wstring escapedLetters;
    for (int i = 0; i < 49000; ++i) {
        escapedLetters += L"\\\u00e9";
    }
    std::wstring names = L"(?|";
    for (int i = 0; i < 9000; ++i) {
        names += (i ? L"|(?<n" : L"(?<n") + std::to_wstring(i) + L">)";
    }
    const std::vector<std::string> cheap = PatternsOfOneCheapShapeRepeated();
    struct Measured {
        const char* what;
        std::wstring pattern;
        double guardedMs;
    };
    const Measured patterns[] = {
        {"one wild card", L".", 0.002},
        {"class escapes", Wide(Repeated("\\h", 49990)), 20.3},
        {"class escapes, two a pair", Wide(Repeated("\\d\\W", 24990)), 22.2},
        {"a look-behind of class escapes", Wide("(?<=" + Repeated("\\W", 49990) + ")"), 26.3},
        {"escaped letters beyond ASCII", escapedLetters, 11.2},
        {"wild cards", Wide(Repeated(".", 99990)), 21.5},
        {"a look-behind of wild cards", Wide("(?<=" + Repeated(".", 99990) + ")"), 25.2},
        {"plain letters", std::wstring(99990, L'a'), 7.4},
        {"look-aheads", Wide(Repeated("(?=a)", 16000)), 16.1},
        {"empty groups", Wide(Repeated("()", 49990)), 29.2},
        {"named groups", names + L")", 67.7},
        {"recursions into one long group", Wide("(" + Repeated(".", 20000) + ")" + Repeated("(?1)", 2000)),
         39.2},
        {"words led by a set of both cases", ToWide(CP_UTF8, cheap[0]), 17.7},
        {"sets of two letters", ToWide(CP_UTF8, cheap[1]), 17.1},
        {"line ends", ToWide(CP_UTF8, cheap[2]), 20.3},
        {"groups of one name", ToWide(CP_UTF8, cheap[3]), 6.4},
    };
    for (const Measured& measured : patterns) {
        CRegexBudget budget;
        const double whole = budget.LeftNanoseconds();
        EXPECT_NO_THROW(CompileRegex(measured.pattern, /*caseSensitive=*/false, &budget)) << measured.what;
        EXPECT_GE(whole - budget.LeftNanoseconds(), measured.guardedMs * 1e6 * 2 / 3) << measured.what;
    }
}

// Boost sorts a group's name in among the others whichever of its marks the name stands between.
TEST(RegexBudget, GroupNamesArePricedWhicheverMarksHoldThem)
{
    const auto named = [](const std::wstring& open, const std::wstring& close) {
        std::wstring pattern;
        for (int i = 0; i < 9000; ++i) {
            pattern.append(L"(?")
                .append(open)
                .append(L"n")
                .append(std::to_wstring(i))
                .append(close)
                .append(L")");
        }
        return pattern;
    };
    const auto charge = [](const std::wstring& pattern) {
        CRegexBudget budget;
        const double whole = budget.LeftNanoseconds();
        EXPECT_NO_THROW(CompileRegex(pattern, /*caseSensitive=*/false, &budget));
        return whole - budget.LeftNanoseconds();
    };
    // The sort is about half of it; Boost reads two characters more of each angled mark.
    const double angled = charge(named(L"<", L">"));
    const double quoted = charge(named(L"'", L"'"));
    EXPECT_GT(quoted, 0.95 * angled);
    EXPECT_DOUBLE_EQ(charge(named(L"z", L"z")), quoted);
}

// The processor time that the calling thread has taken, in nanoseconds.
double ThreadTimeNs()
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    EXPECT_TRUE(GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user));
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;
}

// Works on this thread for so much of its own processor time, which other processes cannot shorten.
void WorkFor(double nanoseconds)
{
    const double start = ThreadTimeNs();
    while (ThreadTimeNs() - start < nanoseconds) {
    }
}

// A document that its estimates call cheap loads the same however slow the machine, while one whose estimates
// are substantial is stopped once its thread has really worked far longer than they say, and near a second.
TEST(RegexBudget, TheClockStopsOnlyADocumentThatIsCostlyAnyway)
{
    CRegexBudget cheap;
    EXPECT_GT(cheap.LeftNanoseconds(), 0);
    cheap.Spend(150e6);
    WorkFor(900e6);
    EXPECT_NEAR(cheap.LeftNanoseconds(), 450e6, 1e3) << "the clock changes nothing for a cheap document";

    CRegexBudget costly;
    EXPECT_GT(costly.LeftNanoseconds(), 0);
    costly.Spend(300e6);
    EXPECT_NEAR(costly.LeftNanoseconds(), 300e6, 1e3)
        << "the estimates decide until the thread has worked long";
    WorkFor(900e6);
    costly.Spend(1e6);
    EXPECT_LE(costly.LeftNanoseconds(), 0) << "the estimates were far too low";
    costly.Spend(1e3);
    EXPECT_LE(costly.LeftNanoseconds(), 0) << "and stay stopped";

    CRegexBudget estimatedHigh;
    EXPECT_GT(estimatedHigh.LeftNanoseconds(), 0);
    estimatedHigh.Spend(500e6);
    WorkFor(900e6);
    EXPECT_NEAR(estimatedHigh.LeftNanoseconds(), 100e6, 1e3)
        << "the thread took less than the clock's factor times the estimates";

    CRegexBudget spent;
    spent.Spend(600e6);
    EXPECT_LE(spent.LeftNanoseconds(), 0);
}

} // namespace
