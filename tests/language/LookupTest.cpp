#include "runtime/AppIdentity.h"
#include "support/LanguageFixture.h"
#include "support/Process.h"
#include "support/TestRegistry.h"

#include <atomic>

namespace {

using Lookup = LanguageFixture;

TEST_F(Lookup, AnOverrideTableComesFirst)
{
    Load(MainTable("<res id='1' text='two'/><res id='3' text=''/>") +
         "<string id='3'><res id='1' text='three'/><res id='2' text='only three'/><res id='3' "
         "text='x'/></string>"
         "<string id='99'><res id='1' text='ninety-nine'/></string><menu id='0'><res id='1' "
         "text='menu'/></menu>");

    const std::tuple<int, int, int, std::wstring> cases[] = {
        {-3, 1, -99, L"three"}, {-3, 1, 99, L"ninety-nine"}, {-3, 1, -2, L"two"},
        {-3, 1, 2, L"two"},     {-3, 2, 2, L"only three"},   {-3, 3, 2, L""},
        {-3, 1, -3, L"three"},  {-7, 1, -99, L""},           {-3, 1, INT_MIN, L"three"},
        {-7, 1, 2, L"two"},     {0, 1, 2, L"menu"},          {5, 1, 2, L""},
        {-2, INT_MIN, 3, L""},  {0, INT_MAX, 2, L""},
    };
    for (const auto& [resId, strId, overrideTable, text] : cases) {
        EXPECT_EQ(Text(resId, strId, overrideTable), text) << resId << " " << strId << " " << overrideTable;
    }
    EXPECT_STREQ(language->GetStringById(1), L"two");
    EXPECT_STREQ(language->GetStringById(2), L"");
}

TEST_F(Lookup, PlaceholdersExpandToThePresentNames)
{
    CreateKey(HKEY_CURRENT_USER, GetAppRegistryRoot());
    Load(MainTable("<res id='1' text='Run %APP_EXE% (%app_name%) - %APP_NAME%'/>"
                   "<res id='2' text='%App_Name%'/><res id='3' text='?why?'/>"));
    EXPECT_EQ(Text(-2, 1), L"Run  () - ");

    language->SetAppName(L"Sample App\t\u2003X", L"Second");

    EXPECT_EQ(Text(-2, 1), L"Run SampleApp\u2003X.exe (sampleapp\u2003x) - Sample App\t\u2003X");
    EXPECT_EQ(Text(-2, 2), L"%App_Name%");
    EXPECT_EQ(Text(-2, 3), L"why?");
    EXPECT_STREQ(language->GetAppSecondName(), L"Second");
    EXPECT_STREQ(language->GetAppShortName(), L"sampleapp\u2003x");
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, GetAppRegistryRoot(), L"DefaultAppName"),
              language->GetAppName());
}

TEST_F(Lookup, TheLastHundredExpansionsOutliveTheirDocument)
{
    Load(MainTable("<res id='1' text='%APP_NAME%'/>"));
    std::vector<const wchar_t*> expansions;
    for (int i = 0; i < 250; ++i) {
        language->SetAppName(std::to_wstring(i), L"");
        expansions.push_back(language->GetStringById(1));
    }

    language->Clear();

    EXPECT_STREQ(language->GetStringById(1), L"");
    EXPECT_STREQ(language->GetAppName(), L"249");
    for (std::size_t i = 150; i < 250; ++i) {
        EXPECT_EQ(expansions[i], std::to_wstring(i));
    }
}

TEST_F(Lookup, OnlyANumberedTextIsTranslated)
{
    Load("<dialog id='7' caption='Find'><res id='12' text='Name:'/></dialog>");

    EXPECT_STREQ(language->TranslateText(7, L"{12}", 0), L"Name:");
    EXPECT_STREQ(language->TranslateText(7, L"{12", 0), L"Name:");
    EXPECT_STREQ(language->TranslateText(7, L"{13}", 0), L"");
    EXPECT_STREQ(language->TranslateText(7, L"{4294967308}", 0), L"");
    for (const wchar_t* text : {L"{0}", L"{x}", L"{5", L"{-12}", L"Cancel", L""}) {
        EXPECT_EQ(language->TranslateText(7, text, 0), text);
    }
}

TEST_F(Lookup, AMissingExtraIsNull)
{
    Load("<dialog id='7' maxgrow='2'/><menu id='8' maxgrow='2'/>");

    EXPECT_STREQ(language->GetResourceExtra(7, 1), L"2");
    for (const auto& [resId, index] : {std::pair{7, 0}, {7, 10}, {7, -1}, {8, 1}, {9, 1}}) {
        EXPECT_EQ(language->GetResourceExtra(resId, index), nullptr);
    }
}

TEST_F(Lookup, ReadersSeeWholeDocumentsWhileAnotherThreadLoads)
{
    // Long, so that copying a text takes long enough to meet the load that frees it.
    constexpr std::size_t kLength = 20000;
    const auto load = [&](char letter) {
        Load(MainTable("<res id='1' text='" + std::string(kLength, letter) +
                       "'/><res id='2' text='%APP_NAME%'/><res id='3' regex='a+'/>") +
             "<dialog id='1' maxgrow='1'><res id='1' text='x'/></dialog>");
    };
    load('a');
    std::atomic<bool> loading = true;

    OnThreads(4, [&](int thread) {
        if (thread == 0) {
            for (int round = 0; round < 2000; ++round) {
                load(static_cast<char>('a' + round % 26));
            }
            loading = false;
        }
        while (loading) {
            const std::wstring text = GetLanguageString(1);
            ASSERT_TRUE(text == std::wstring(kLength, text[0]));
            ASSERT_TRUE(language->IsLoaded());
            ASSERT_NE(language->GetResourceExtra(1, 1), nullptr);
            ASSERT_EQ(language->GetRegex(3)->str(), L"a+");
            ASSERT_EQ(GetLanguageString(2), L"");
            ASSERT_EQ(language->TranslateDialog(1, nullptr), S_OK);
        }
    });
}

} // namespace
