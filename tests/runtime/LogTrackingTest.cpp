#include "runtime/LogMgr.h"
#include "runtime/LogTracker.h"
#include "runtime/MasterLog.h"
#include "support/CapturedLog.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <regex>

using testing::ElementsAre;

namespace {

void LogStep(IQXLog& log, const wchar_t* step)
{
    const CCP_Exception error(CP_E_INVALID_DATA, step, 0, false, -1);
    log.LogError(&error, step);
}

void LogSentence(IQXLog& log, const wchar_t* sentence)
{
    const CCP_Exception error(E_FAIL, sentence, 0, true, -1);
    log.LogError(&error, sentence);
}

std::wstring WithoutTimes(const std::wstring& xml)
{
    return std::regex_replace(xml, std::wregex(LR"(<timeft>1\d{17}</timeft>)"), L"@");
}

TEST(LogTracker, KeepsTheFirstMessagesAndPassesAllOn)
{
    const CapturedLog next;
    CLogTracker tracker(2, GetCurrentLog());
    tracker.LogBuffer("a<b and more", 3);
    LogStep(tracker, L"Step");
    tracker.Log(L"one too many");

    EXPECT_EQ(next.Lines().size(), 3U);
    EXPECT_EQ(WithoutTimes(tracker.GetXml(true)),
              L"<log><msg><id>1</id><hr>0</hr>@<text>a&lt;b</text></msg>"
              L"<msg><id>2</id><hr>-2147219950</hr>@<text>Step</text></msg></log>");
    EXPECT_EQ(tracker.GetXmlKeep(), L"<log></log>");
}

TEST(LogTracker, PrefersUserMessagesThenErrorsThenPlainText)
{
    const std::wstring one = L"One failed. 0x80040612 (0x0)";
    const std::wstring both = one + L"\r\nTwo failed. 0x80040612 (0x0)";
    CLogTracker tracker(10, nullptr);
    bool fallback = false;
    EXPECT_EQ(tracker.GetDisplayText(nullptr), L"");

    tracker.Log(L"plain");
    EXPECT_EQ(tracker.GetAllErrorText(), L"plain");

    LogStep(tracker, L"One");
    LogStep(tracker, L"Two");
    EXPECT_EQ(tracker.GetUserText(nullptr), one);
    EXPECT_EQ(tracker.GetDisplayText(&fallback), both);
    EXPECT_TRUE(fallback);

    for (const wchar_t* sentence : {L"Old.", L"New.", L"", L"New."}) {
        LogSentence(tracker, sentence);
    }
    EXPECT_EQ(tracker.GetDisplayText(&fallback), L"New.\r\nOld.");
    EXPECT_FALSE(fallback);
    EXPECT_EQ(tracker.GetErrorText(10, false), both);
}

TEST(MasterLog, ListsTheLatestActivitiesThatHaveMessages)
{
    const CapturedLog sink;
    const auto defaultLog = GetCurrentLog();
    CMasterLog master(L"main", 1, 10, defaultLog);
    const auto run = [&](const std::wstring& name, const char* entry) {
        const auto activity = master.CreateActivity(name);
        if (entry) {
            GetCurrentLog()->LogBuffer(entry, 1);
        }
        master.AddActivity(activity);
        EXPECT_EQ(GetCurrentLog(), defaultLog);
    };
    const auto listed = [](const std::wstring& name, const std::wstring& text) {
        return L"<activity name=\"" + name + L"\"><log><msg><id>1</id><hr>0</hr>@<text>" + text +
               L"</text></msg></log></activity>";
    };

    master.Log(L"m");
    run(L"quiet", nullptr);
    run(L"a&", "1");
    EXPECT_EQ(WithoutTimes(master.GetXml(false)),
              L"<masterlog>" + listed(L"main", L"m") + listed(L"a&amp;", L"1") + L"</masterlog>");

    run(L"b", "2");
    EXPECT_EQ(WithoutTimes(master.GetXml(true)),
              L"<masterlog>" + listed(L"a&amp;", L"1") + listed(L"b", L"2") + L"</masterlog>");
    EXPECT_EQ(master.GetXml(false), L"<masterlog></masterlog>");
    EXPECT_THAT(sink.Lines(), ElementsAre(L"m", L"a&\r\n1", L"b\r\n2"));
}

} // namespace
