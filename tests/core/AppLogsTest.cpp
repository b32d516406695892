#include "core/StartedLibrary.h"
#include "runtime/Files.h"
#include "runtime/LogMgr.h"

#include <gmock/gmock.h>

using namespace CONFIGLIB;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

void WriteAged(const std::wstring& path, std::uint64_t hoursSinceAccess, std::uint64_t hoursSinceWrite)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ago = [&](std::uint64_t hours) {
        return UInt64ToFileTime(FileTimeToUInt64(now) - hours * 36'000'000'000);
    };
    const FILETIME accessed = ago(hoursSinceAccess);
    const FILETIME written = ago(hoursSinceWrite);
    const UniqueHandle file = OpenFileHandle(WriteBytes(path, "x"), GENERIC_WRITE, 0, OPEN_EXISTING);
    Require(SetFileTime(file.Get(), nullptr, &accessed, &written), "ageing a file");
}

TEST(AppLogs, TrackingKeepsEntriesFromTheFileUnlessItForwards)
{
    StartLibrary();
    EXPECT_FALSE(Exists(InProfile(L""))) << "the folder is not looked for before the first entry";

    const auto forwarding = BeginLogTracking(10, true);
    const auto keeping = BeginLogTracking(10, false);
    GetCurrentLog()->Log(L"kept");
    EndLogTracking();
    GetCurrentLog()->Log(L"forwarded");
    EndLogTracking();
    GetCurrentLog()->Log(L"direct");
    GetLogFile(L"named.log")->Log(L"named");

    EXPECT_EQ(keeping->GetAllErrorText(), L"kept");
    EXPECT_EQ(forwarding->GetMessageCount(), 1);
    EXPECT_THAT(ReadBytes(InProfile(L"\\logs\\core_tests-app.log")),
                testing::AllOf(HasSubstr("forwarded"), HasSubstr("direct"), Not(HasSubstr("kept"))));
    EXPECT_THAT(ReadBytes(InProfile(L"\\logs\\named.log")), HasSubstr("named"));
}

TEST(AppLogs, OfTheOldLogsTheFiveWrittenLastStay)
{
    StartLibrary();
    for (std::uint64_t i = 1; i <= 8; ++i) {
        WriteAged(InProfile(L"\\logs\\a" + std::to_wstring(i)), 25, 30 + i);
    }
    WriteAged(InProfile(L"\\logs\\a-accessed"), 23, 100);
    WriteAged(InProfile(L"\\logs\\b"), 100, 100);

    EXPECT_EQ(DeleteOldLogs(L"c"), S_OK);
    EXPECT_EQ(DeleteOldLogs(L"a"), 8);
    EXPECT_THAT(ListFolder(InProfile(L"\\logs")),
                ElementsAre(L"a-accessed", L"a1", L"a2", L"a3", L"a4", L"a5", L"b"));
    for (const wchar_t* outside : {L"..\\config\\", L"../a", L"C:a"}) {
        EXPECT_EQ(DeleteOldLogs(outside), E_INVALIDARG);
    }
}

} // namespace
