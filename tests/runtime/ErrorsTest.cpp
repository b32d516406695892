#include "runtime/Errors.h"

#include "runtime/ErrorText.h"
#include "runtime/LogMgr.h"
#include "runtime/LogTracker.h"
#include "support/CapturedLog.h"

#include <comdef.h>

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

TEST(Errors, DescriptionsCarryTheCodesAndTheLine)
{
    CCP_Exception error(CP_E_INVALID_DATA, L"Checking", 0, false, 431);
    EXPECT_EQ(error.GetDescription(false), L"Checking failed. 0x80040612 (0x0) - :431");
    EXPECT_EQ(error.GetDescription(true), L"Checking failed\r\n\r\n0x80040612 (0x0) - :431");

    error = {E_FAIL, L"A sentence.", ERROR_SHARING_VIOLATION, true, -1};
    EXPECT_EQ(error.GetDescription(false), L"A sentence. . 0x80004005 (0x20)");
    EXPECT_EQ(error.GetDescription(true), L"A sentence. \r\n\r\n0x80004005 (0x20 Sharing violation.)");

    error.hr = S_FALSE;
    EXPECT_EQ(error.GetDescription(true), L"A sentence.");
}

TEST(Errors, ReportTextsSuitTheirReader)
{
    CCP_Exception error(E_FAIL, L"Step", 0, false, 9);
    const std::wstring details = L"Step failed\r\n\r\n0x80004005 (0x0) - :9 - ";

    EXPECT_EQ(FormatExceptionText(false, L"", LR"(C:\src\File.cpp)", error),
              L"ERROR: " + details + L"File.cpp");
    EXPECT_EQ(FormatExceptionText(true, L"Task", L"ab", error),
              L"An error has occurred. If the problem persists please contact technical support.\r\n\r\n"
              L"Additional information:\r\n\r\nProblem running task: Task\r\n\r\n" +
                  details);
    error.userMessage = true;
    EXPECT_EQ(FormatExceptionText(true, L"", L"File.cpp", error), L"Step");

    EXPECT_EQ(ShortenMessageBoxText(std::wstring(2000, L'a')).size(), 2000U);
    EXPECT_EQ(ShortenMessageBoxText(std::wstring(1000, L'a') + L"-" + std::wstring(1000, L'z')),
              std::wstring(1000, L'a') + L"\r\n...\r\n" + std::wstring(1000, L'z'));
}

TEST(Errors, TheFrameTurnsEveryKindOfExceptionIntoAResultAndOneReport)
{
    const struct {
        std::function<void()> body;
        HRESULT result;
        std::wstring report;
    } cases[] = {
        {[] { ThrowUserError(CP_E_SAVE, L"Sorry."); }, CP_E_SAVE, L"Sorry. . 0x80040620"},
        {[] { throw std::runtime_error("what"); }, CP_E_STD_EXCEPTION,
         L"ERROR: what std::exception\r\n\r\n0x00000000 (0x"},
        {[] { throw _com_error(E_ABORT); }, E_ABORT, L"ERROR:  _com_error\r\n"},
        {[] { throw 1; }, CP_E_UNKNOWN_EXCEPTION, L"ERROR: Unexpected error \r\n"},
    };
    for (const auto& [body, result, report] : cases) {
        EXPECT_EQ(CatchAndReport(body), result) << "without a log";
        const CapturedLog log;
        EXPECT_EQ(CatchAndReport(body, {ReportTo::Nowhere}), result);
        EXPECT_THAT(log.Lines(), IsEmpty());
        EXPECT_EQ(CatchAndReport(body), result);
        EXPECT_THAT(log.Lines(), ElementsAre(StartsWith(report)));
    }
    EXPECT_EQ(CatchAndReport([] { return ThrowIfFailed(S_FALSE, L"Step"); }), S_FALSE);
}

TEST(Errors, AReportNamesTheStepsLineAndTheFramesFileAlone)
{
    const CapturedLog log;
    const auto tracker = std::make_shared<CLogTracker>(1, GetCurrentLog());
    GetLogMgr()->PushTempLog(tracker);

    const int line = __LINE__ + 3;
    CatchAndReport([] {
        SetLastError(ERROR_ACCESS_DENIED);
        ThrowIfFailed(E_FAIL, L"Step");
    });

    EXPECT_THAT(log.Lines(), ElementsAre(L"Step failed. 0x80004005 (0x5) - :" + std::to_wstring(line)));
    EXPECT_THAT(tracker->GetXmlKeep(), HasSubstr(L" - ErrorsTest.cpp</text>"));
}

} // namespace
