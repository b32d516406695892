#include "store/Documents.h"
#include "support/CapturedLog.h"
#include "support/Process.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

using testing::ElementsAre;
using namespace std::string_literals;

namespace {

std::wstring SettingsPath()
{
    return InSandbox(L"config\\a.xml");
}

// Large, so that a save takes a while, and of a length that differs from one generation to the next.
std::wstring Payload(int generation)
{
    return std::wstring(static_cast<std::size_t>(400000 + generation % 5 * 100000), L'x') +
           std::to_wstring(generation);
}

HRESULT SaveGeneration(int generation)
{
    const auto document = Holding(generation);
    document->SetString(L"s", L"payload", Payload(generation));
    return document->SaveToFile(SettingsPath());
}

// -1 for a file that is missing or torn.
int LoadGeneration()
{
    const auto document = Reopen(SettingsPath());
    const int generation = document->GetInt(L"s", L"n", -1);
    return document->GetString(L"s", L"payload", L"") == Payload(generation) ? generation : -1;
}

const ChildRole kEndlessSaver(L"endless saver", [](const std::wstring& first) {
    for (int generation = std::stoi(first); SUCCEEDED(SaveGeneration(generation)); ++generation) {
    }
});

const ChildRole kSaverAndLoader(L"saver and loader", [](const std::wstring& number) {
    for (int round = 0; round < 15; ++round) {
        ASSERT_EQ(SaveGeneration(std::stoi(number) * 100 + round), S_OK);
        ASSERT_NE(LoadGeneration(), -1);
    }
});

TEST(SafeSave, AProcessKilledWhileSavingLeavesAWholeFile)
{
    MakeFolder(InSandbox(L"config"));
    ASSERT_EQ(SaveGeneration(0), S_OK);

    // What a save writes beside the file. Each has a name of its own, which later saves clear.
    const auto sideFiles = [] { return ListFolder(InSandbox(L"config")).size() - 1; };

    // Goes on until enough kills have provably come in the middle of a save.
    for (int round = 1, interrupted = 0; interrupted < 8; ++round) {
        ASSERT_LT(round, 200);
        const Process saver = kEndlessSaver.Start(std::to_wstring(round * 1000));
        ASSERT_TRUE(WaitUntil([&] { return sideFiles() == 0; }));
        ASSERT_TRUE(WaitUntil([&] { return sideFiles() == 1; }));
        Sleep(static_cast<DWORD>(round % 3));
        saver.Kill();

        interrupted += sideFiles() == 1 ? 1 : 0;
        ASSERT_NE(LoadGeneration(), -1) << "round " << round;
        ASSERT_LE(sideFiles(), 1U);
    }

    // The saves of a process go through all names beside the file within 16, from where it drew.
    for (int generation = 1; generation <= 16 && sideFiles() > 0; ++generation) {
        EXPECT_EQ(SaveGeneration(generation), S_OK);
    }
    EXPECT_THAT(ListFolder(InSandbox(L"config")), ElementsAre(L"a.xml"));
}

TEST(SafeSave, ProcessesSavingAndLoadingAtOnceNeverSeeATornFile)
{
    MakeFolder(InSandbox(L"config"));
    EXPECT_TRUE(kSaverAndLoader.RunMany(4));
}

TEST(SafeSave, NeverWritesIntoTheOldFile)
{
    const std::wstring path = WriteBytes(SettingsPath(), "old");
    ASSERT_TRUE(CreateHardLinkW(InSandbox(L"old.xml").c_str(), path.c_str(), nullptr));

    EXPECT_EQ(SaveGeneration(1), S_OK);
    EXPECT_EQ(LoadGeneration(), 1);
    EXPECT_TRUE(ReadBytes(InSandbox(L"old.xml")) == "old");
}

TEST(SafeSave, AReadOnlyOrLockedFileIsLeftAsItIs)
{
    const CapturedLog log;
    const std::wstring path = WriteBytes(SettingsPath(), "old");
    const auto document = Holding(1);
    {
        const auto holder = HoldFile(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_EQ(document->SaveToFile(path), CP_E_SAVE);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(document->SaveToFile(path), CP_E_SAVE);

    EXPECT_EQ(log.Count(L"Could not open config file for writing: " + path), 2);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_TRUE(document->IsModified());
    EXPECT_THAT(ListFolder(InSandbox(L"config")), ElementsAre(L"a.xml"));
    EXPECT_EQ(document->SaveToFile(InSandbox(L"no folder\\a.xml")), CP_E_SAVE);
}

TEST(SafeSave, WritesInPlaceWhereNoFileCanBeMadeBeside)
{
    const std::wstring path = WithNoRoomBeside(L'a');
    for (const int number : {1, 0x123456, 2}) {
        const auto document = Holding(number);
        EXPECT_EQ(document->SaveToFile(path), S_OK);
        EXPECT_EQ(ReadBytes(path), document->GetXml());
    }
}

TEST(SafeSave, ANameThatCouldNotBeReadBackIsNeverSaved)
{
    const std::wstring path = WriteBytes(SettingsPath(), "old");
    const std::wstring halves[] = {{L'I', L'a', L'\xD800', L'b'}, {L'\xDC00'}, {L'a', L'\xD83D'}};
    for (const std::wstring& name : {L""s, L"a b"s, L"a/b"s, L"-a"s, L".a"s, L"a\0"s, L"a n=\"1\"/><b"s,
                                     halves[0], halves[1], halves[2]}) {
        const CapturedLog log;
        CDataMgr document;
        document.SetInt(L"s", name, 1);
        EXPECT_EQ(document.SaveToFile(path), CP_E_SAVE);
        EXPECT_EQ(log.Count(L"cannot be an XML tag: s."), 1);
        EXPECT_EQ(document.SaveToRegistry(L"Software\\Store", L"v"), CP_E_SAVE);
    }
    for (const std::wstring& section : {L"s\0"s, halves[0], halves[1], halves[2]}) {
        CDataMgr document;
        document.SetInt(section, L"n", 1);
        EXPECT_EQ(document.SaveToFile(path), CP_E_SAVE);
    }
    EXPECT_EQ(ReadBytes(path), "old");

    CDataMgr document;

    document.SetInt(L"any name \U0001F50D", L"1_caf\u00e9:a.b-c\U0001F50D", 1);
    EXPECT_EQ(document.SaveToFile(path), S_OK);
    EXPECT_EQ(Reopen(path)->DumpToString(), document.DumpToString());
}

} // namespace
