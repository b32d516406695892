#include "language/RegexCompiler.h"
#include "runtime/Handles.h"
#include "support/LanguageFixture.h"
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

std::string Repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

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

// Words of one length from 100 on, as a look-behind needs them.
std::string Words(int count, const std::string& before, const std::string& after)
{
    std::string result;
    for (int i = 100; i < 100 + count; ++i) {
        result.append(i > 100 ? "|" : "")
            .append(before)
            .append("word")
            .append(std::to_string(i))
            .append(after);
    }
    return result;
}

// The language must not lose an entry to the guard that Boost compiles quickly, whatever syntax it uses.
TEST_F(LanguageRegex, WhatATranslatorWritesCompilesEvenWhenItIsLong)
{
    const std::string patterns[] = {
        R"([[(]\s*(\d+)\s*[])])",
        R"(^[[{]\s*(\w+)\s*[]}]\s*=\s*(.*)$)",
        R"((?x) \b [A-Z] \w* \b)",
        R"((?x) ^ (\d{4}) - (\d{2}) - (\d{2}) $  # ISO date)",
        R"(\Q(?x)\E[a-z]+)",
        Repeated(R"((?:\s*,\s*[A-Za-z]+)?)", 40),
        Repeated(R"((?:[,;]\s*\w+)?)", 20),
        "^\\s*(?:" + Words(500, "", "") + ")(?:[-,;]\\s*(?:" + Words(500, "", "") + "))*$",
        "^(a|b|c|d)(e|f|g|h)(i|j|k|l)(m|n|o|p)(q|r|s|t)(u|v|w|x)(y|z|0|1)?$",
        Words(170, "\\b", "\\b"),
        "(?:(?:" + Words(200, "", "") + ")\\s*)+",
        Repeated("(?:one|two|three|four)?", 40) + Repeated("(a|b)*", 60),
        R"(^[[:alpha:]][[:alnum:]_ -]{0,250}$|^colou?r(?:s|ed)?\b)",
        R"((?&lt;=USD|EUR)\d+(?:[.,]\d\d)?(?=\s|$))",
        "(?:" + Repeated("(a|)", 100) + ")*",
        std::string("(?i:stra\xc3\x9f") + R"(e)|(?-i)[^\]\[(){}|]+)",
        "a*" + Repeated("(b*|c?|\\R*)", 60),
        Words(200, "&lt;", "&gt;"),
        Words(400, "", "$"),
        Words(400, "\\&lt;", "\\&gt;"),
        "(?&lt;=" + Words(200, "", "") + ")x",
        R"(^(?&lt;year&gt;\d{4})-(?&lt;month&gt;\d\d)-(?&apos;day&apos;\d\d)$)",
        R"((?&lt;paren&gt;\((?:[^()]++|(?&amp;paren))*\)))",
        R"(^(?(?=\d)\d{3}-\d{4}|[A-Z]{3})$)",
        R"([[:&lt;:]]word[[:&gt;:]]|[[=e=]]|[[.hyphen.]])",
        R"((?#a comment with ( and [)colou?r)",
        Repeated("()", 1000) + "(?1)",
        Repeated("(?:", 150) + "a" + Repeated(")", 150),
        Repeated("(?:", 150) + std::string(5000, 'a') + Repeated(")*", 150),
        Repeated("(?:", 100) + Words(2250, "", "") + Repeated(")", 100),
    };
    OnSmallStack([&] {
        for (const std::string& pattern : patterns) {
            EXPECT_EQ(LoadPattern(pattern), S_OK) << pattern.substr(0, 40);
        }
    });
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
    EXPECT_LE(costly.LeftNanoseconds(), 0) << "the estimates were far too low";

    CRegexBudget estimatedHigh;
    EXPECT_GT(estimatedHigh.LeftNanoseconds(), 0);
    estimatedHigh.Spend(500e6);
    WorkFor(900e6);
    EXPECT_NEAR(estimatedHigh.LeftNanoseconds(), 100e6, 1e3)
        << "the thread took less than twice the estimates";

    CRegexBudget spent;
    spent.Spend(600e6);
    EXPECT_LE(spent.LeftNanoseconds(), 0);
}

} // namespace
