#include "runtime/LogFile.h"

#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/LogMgr.h"
#include "support/CapturedLog.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::wstring LogPath()
{
    return InSandbox(L"test.log");
}

CLogFile MakeLog()
{
    return {InSandbox(), L"test.log"};
}

void GiveName(std::wstring* name)
{
    *name = L"test.log";
}

// The file's lines without their stamps; a line that lacks a well-formed one is marked "!".
std::vector<std::string> Entries()
{
    const std::regex stamp(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d:\d{3} \(\d+\.\d+\) )");
    const std::string text = ReadBytes(LogPath());
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        entries.push_back(std::regex_search(line, match, stamp) ? match.suffix().str() : "!" + line);
        start = end + 2;
    }
    return entries;
}

constexpr int kLinesPerWriter = 150;

std::string WritersLine(int writer, int line)
{
    return std::to_string(writer) + "/" + std::to_string(line) + std::string(200, '.');
}

const ChildRole kWriter(L"writer", [](const std::wstring& number) {
    CLogFile log = MakeLog();
    OnThreads(2, [&](int thread) {
        for (int line = 0; line < kLinesPerWriter; ++line) {
            EXPECT_EQ(log.LogNarrow(WritersLine(std::stoi(number) * 2 + thread, line)), S_OK);
        }
    });
});

TEST(LogFile, WritesOneStampedLinePerEntry)
{
    CLogFile log = MakeLog();
    const CCP_Exception error(CP_E_INVALID_DATA, L"Checking", 0, false, 7);

    SetLastError(1234);
    EXPECT_EQ(log.Log(L"caf\u00e9\r\nsecond"), S_OK);
    EXPECT_EQ(GetLastError(), 1234U);
    EXPECT_EQ(log.Log(L""), S_FALSE);
    log.LogError(&error, L"not written");
    log.LogError(nullptr, L"written");
    log.LogBuffer("abcdef", 3);

    EXPECT_THAT(Entries(), ElementsAre("caf\xc3\xa9. second", "Checking failed. 0x80040612 (0x0) - :7",
                                       "written", "abc"));
    const std::string ids =
        std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetCurrentThreadId());
    EXPECT_THAT(ReadBytes(LogPath()), testing::HasSubstr(" (" + ids + ") abc\r\n"));
}

TEST(LogFile, ProcessesAppendingAtOnceLeaveEveryLineWhole)
{
    constexpr int kProcesses = 4;
    ASSERT_TRUE(kWriter.RunMany(kProcesses));

    std::multiset<std::string> expected;
    for (int writer = 0; writer < kProcesses * 2; ++writer) {
        for (int line = 0; line < kLinesPerWriter; ++line) {
            expected.insert(WritersLine(writer, line));
        }
    }
    const auto entries = Entries();
    EXPECT_TRUE(std::multiset(entries.begin(), entries.end()) == expected) << entries.size() << " lines";
}

TEST(LogFile, IsCutToItsTailAtFirstUseOnly)
{
    const std::string tail = "T" + std::string(511999, 't');
    WriteBytes(LogPath(), std::string(88000, 'h') + tail);

    CLogFile log = MakeLog();
    log.Log(L"one");
    log.Log(L"two");

    EXPECT_TRUE(ReadBytes(LogPath()).starts_with(tail + "2"));
}

TEST(LogFile, ReportsLostEntriesAfterTheNextGoodOne)
{
    CLogFile log = MakeLog();
    log.Log(L"first");
    {
        const auto holder = HoldFile(LogPath());
        EXPECT_EQ(log.Log(L"lost"), S_OK);
        log.Log(L"lost too");
    }
    log.Log(L"next");
    log.Log(L"last");

    EXPECT_THAT(Entries(), ElementsAre("first", "next", "!Log errors: L1L1", "last"));
}

TEST(LogFile, DropsAnEntryWhenTheMutexStaysTaken)
{
    CLogFile log = MakeLog();
    log.Log(L"first");
    {
        std::shared_ptr<CNamedMutex> mutex;
        ASSERT_EQ(CreateNamedMutex(LogPath().c_str(), &mutex), S_OK);
        CNamedMutexLock held;
        ASSERT_TRUE(held.Lock(mutex));
        OnThreads(1, [&](int) { EXPECT_EQ(log.Log(L"dropped"), S_OK); });
    }
    log.Log(L"last");

    EXPECT_THAT(Entries(), ElementsAre("first", "last"));
}

TEST(LogFile, ClearDeletesTheFileOnlyOnceTheLogWasUsed)
{
    WriteBytes(LogPath(), "old");
    CLogFile log = MakeLog();
    log.Clear();
    EXPECT_TRUE(Exists(LogPath()));

    log.Log(L"new");
    log.Clear();
    EXPECT_FALSE(Exists(LogPath()));
}

TEST(LogFile, AFailedSetUpIsQuietAndIsTriedAgain)
{
    const CapturedLog current;
    int asked = 0;
    std::shared_ptr<CLogFile> log;
    log = std::make_shared<CLogFile>(
        [&](std::wstring* folder) {
            EXPECT_EQ(log->Log(L"from inside the set-up"), CP_E_NO_LOG_PATH);
            LogUserError(E_FAIL, L"no folder yet");
            ThrowUnless(++asked != 1, E_FAIL, L"Finding the folder");
            *folder = asked < 3 ? L"" : InSandbox();
        },
        GiveName);

    EXPECT_EQ(log->Log(L"one"), CP_E_NO_LOG_PATH);
    EXPECT_EQ(log->Log(L"two"), CP_E_NO_LOG_PATH);
    EXPECT_EQ(log->Log(L"three"), S_OK);
    EXPECT_EQ(log->Log(L"four"), S_OK);

    EXPECT_EQ(asked, 3);
    EXPECT_THAT(Entries(), ElementsAre("three", "four"));
    EXPECT_THAT(current.Lines(), IsEmpty());
}

TEST(LogFile, SetUpDoesNotDeadlockWithAThreadThatLogsUnderTheLibraryLock)
{
    const DWORD mainThread = GetCurrentThreadId();
    Latch otherIsSettingUp(1);
    CLogFile log(
        [&](std::wstring* folder) {
            if (GetCurrentThreadId() != mainThread) {
                otherIsSettingUp.CountDown();
            }
            const CQXCritSecLock lock(&g_ConfigLibLock);
            *folder = InSandbox();
        },
        GiveName);

    CQXCritSecLock lock(&g_ConfigLibLock);
    std::jthread other([&] { log.Log(L"waited for the lock"); });
    otherIsSettingUp.Wait();
    log.Log(L"held the lock");
    lock.Unlock();
    other.join();

    EXPECT_THAT(Entries(), ElementsAre("held the lock", "waited for the lock"));
}

} // namespace
