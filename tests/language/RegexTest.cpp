#include "runtime/Handles.h"
#include "support/LanguageFixture.h"
#include "support/Process.h"

#include <fennick/ResultCodes.h>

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

// The test does not own the threads that a host calls the library on, and theirs may be this small.
void OnSmallStack(std::function<void()> work)
{
    const auto run = [](void* context) -> DWORD {
        (*static_cast<std::function<void()>*>(context))();
        return 0;
    };
    const UniqueHandle thread(CreateThread(nullptr, 256 * std::size_t{1024}, run, &work,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread.Get(), kPatienceMs), WAIT_OBJECT_0);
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

TEST_F(LanguageRegex, APatternThatWouldStallOrOverflowTheCompilerIsRefused)
{
    const std::string patterns[] = {
        Repeated("(", 100000),
        Repeated("(?:", 399) + Repeated(")", 399),
        Repeated("$", 4000),
        "(?:" + Repeated("(|)", 60) + ")*",
        "(?&lt;=" + Repeated("(a|b)", 60) + ")",
        "(?&lt;=" + Repeated("\\R", 60) + ")",
        "()(?:" + Repeated("(?(1))", 45) + ")*",
    };
    OnSmallStack([&] {
        for (const std::string& pattern : patterns) {
            EXPECT_EQ(LoadPattern(pattern), CP_E_STD_EXCEPTION) << pattern.substr(0, 20);
        }
    });
}

TEST_F(LanguageRegex, TheLargestAcceptedPatternsCompile)
{
    const std::string patterns[] = {
        Repeated("(?:", 100) + Repeated(")", 100),
        Repeated("$", 500),
        "(" + Repeated("a word|", 490) + "last)+",
        "(?:" + Repeated("(a|)", 12) + ")*",
        "a*" + Repeated("(|)", 100),
        "a*" + Repeated("(b*|c?|\\R*)", 60),
    };
    OnSmallStack([&] {
        for (const std::string& pattern : patterns) {
            EXPECT_EQ(LoadPattern(pattern), S_OK) << pattern.substr(0, 20);
        }
    });
}

} // namespace
