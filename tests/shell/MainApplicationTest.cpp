#include "shell/MainApplication.h"

#include "runtime/Handles.h"
#include "shell/ExtensionFixture.h"
#include "shell/ShellExtFunc.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <shellapi.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::vector<std::wstring> SplitArguments(const std::wstring& parameters)
{
    int count = 0;
    const UniqueLocalMem<wchar_t*> arguments(CommandLineToArgvW((L"app " + parameters).c_str(), &count));
    return {arguments.Get() + 1, arguments.Get() + count};
}

TEST(SearchParameters, HoldExactlyThePiecesAskedFor)
{
    const struct {
        int mode;
        bool addFile;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {2, false, LR"(C:\Data\Reports\)", LR"( -sx -d "C:\Data\Reports" )"},
        {0, true, LR"(C:\Data;D:\Notes\a.txt)", LR"(-d "C:\Data;D:\Notes\a.txt"  -f "" )"},
        {1, false, L"", L""},
        {0, true, L"", LR"( -f "" )"},
        {0, false, LR"(C:\)", LR"(-d "C:" )"},
        {2, true, LR"(\ \\ )", LR"( -sx  -f "" )"},
        {0, false, LR"("C:\a;b";\\server\c)", LR"(-d "\"C:\a;b\";\\server\c" )"},
        {0, false, LR"("C:\a;b\";D:\ -x)", LR"(-d "\"C:\a;b\\\";D:\ -x" )"},
    };
    for (const auto& [mode, addFile, text, expected] : cases) {
        EXPECT_EQ(BuildSearchParameters(mode, text, addFile), expected);
    }
}

TEST(SearchParameters, DeliverAnyTextAsOneArgument)
{
    std::vector<std::wstring> texts{L""};
    for (std::size_t next = 0; texts[next].size() < 7; ++next) {
        for (const wchar_t character : {L'a', L' ', L'\\', L'"'}) {
            texts.push_back(texts[next] + character);
        }
    }
    for (const std::wstring& text : texts) {
        if (const std::wstring cut = text.substr(0, text.find_last_not_of(L"\\ ") + 1); !cut.empty()) {
            ASSERT_THAT(SplitArguments(BuildSearchParameters(2, text, true)),
                        ElementsAre(L"-sx", L"-d", cut, L"-f", L""));
        }
    }
}

using Launch = ExtensionTest;

TEST_F(Launch, DeliversTheLongestCommandLineWholeAndRefusesALongerOne)
{
    const std::size_t room = 32766 - (L'"' + m_application.Path() + L"\" " + FolderSwitch(L"")).size();
    const std::wstring text(room, L'x');
    EXPECT_EQ(CShellExtFunc().LaunchApplication(text, false), S_OK);
    EXPECT_TRUE(m_application.TakeParameters() == std::vector{FolderSwitch(text)});

    EXPECT_EQ(CShellExtFunc().LaunchApplication(text + L'x', false),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(m_log.Count(L"Checking command line length"), 1);
    EXPECT_THAT(m_application.TakeParameters(), IsEmpty());
}

TEST_F(Launch, FailsWithoutAnApplication)
{
    DeleteFileW(m_application.Path().c_str());
    EXPECT_EQ(CShellExtFunc().LaunchApplication(L"C:\\", false), CP_E_INVALID_DATA);
    EXPECT_EQ(m_log.Count(L"Getting app full name"), 1);
}

TEST_F(Launch, ReportsAProgramThatTheShellCannotStart)
{
    RemoveApplicationOnceFound();
    WithShellErrorBox([] { EXPECT_TRUE(FAILED(CShellExtFunc().LaunchApplication(L"C:\\", false))); }, [] {});
    EXPECT_EQ(m_log.Count(L"Starting application"), 1);
}

} // namespace
