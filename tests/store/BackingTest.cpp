#include "runtime/Files.h"
#include "store/Documents.h"
#include "support/CapturedLog.h"
#include "support/Process.h"
#include "support/TestRegistry.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

using namespace std::string_literals;

namespace {

constexpr wchar_t kKey[] = L"Software\\Store";
constexpr std::size_t kLargestFile = 10485759;

TEST(FileBacking, SavesTheExactTextAndNoticesSomeoneElsesChange)
{
    const std::wstring path = InSandbox(L"a.xml");
    const auto document = Holding(1);
    ASSERT_EQ(document->SaveToFile(path), S_OK);
    EXPECT_EQ(ReadBytes(path), InSection(R"(<n n="1"/>)"));
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->HasChangedOnDisk());

    Backdate(WriteBytes(path, InSection(R"(<m n="2"/>)") + "\0trailing rubbish<"s));
    EXPECT_TRUE(document->HasChangedOnDisk());
    EXPECT_EQ(document->Reload(), S_OK);
    EXPECT_FALSE(document->HasChangedOnDisk());
    EXPECT_EQ(document->GetInt(L"s", L"n", 0) + document->GetInt(L"s", L"m", 0), 3);

    EXPECT_EQ(document->SaveToFolder(MakeFolder(InSandbox(L"other"))), S_OK);
    EXPECT_EQ(document->GetPath(), InSandbox(L"other\\a.xml"));
    EXPECT_TRUE(document->IsEqual(Reopen(document->GetPath()).get()));
}

TEST(FileBacking, AMissingOrEmptyFileIsNoFailure)
{
    const auto document = Holding(1);
    EXPECT_EQ(document->LoadFileFromFolder(InSandbox() + L"\\", L"a.xml"), S_OK);
    EXPECT_EQ(document->GetPath(), InSandbox(L"\\a.xml"));
    EXPECT_TRUE(document->IsModified());

    EXPECT_EQ(document->LoadFile(WriteBytes(InSandbox(L"a.xml"), "")), S_OK);
    EXPECT_EQ(document->GetInt(L"s", L"n", 0), 1);
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->HasChangedOnDisk());
}

TEST(FileBacking, WithoutAPathSavingOnlyLogsAndReloadingFails)
{
    const CapturedLog log;
    EXPECT_EQ(Holding(1)->Save(), S_OK);
    EXPECT_EQ(log.Count(L"Config file path not set prior to save . 0x80040608"), 1);
    EXPECT_EQ(Blank()->Reload(), CP_E_INVALID_DATA);
}

TEST(FileBacking, AFailedLoadEmptiesTheDocumentButAnUnreadFileSurvivesAReload)
{
    const std::wstring path = WriteBytes(InSandbox(L"a.xml"), Holding(1)->GetXml());
    const auto reloaded = Reopen(path);
    {
        const auto holder = HoldFile(path);
        const auto loaded = Holding(2);
        EXPECT_EQ(loaded->LoadFile(path), CP_E_OPEN);
        EXPECT_EQ(loaded->DumpToString(), L"");
        EXPECT_EQ(reloaded->Reload(), CP_E_OPEN);
        EXPECT_EQ(reloaded->GetInt(L"s", L"n", 0), 1);
    }
    WriteBytes(path, "<cfg");
    EXPECT_EQ(reloaded->Reload(), CP_E_INVALID_DATA);
    EXPECT_EQ(reloaded->DumpToString(), L"");
}

TEST(FileBacking, WaitsForTheMutexThatOtherProgramsDeriveFromThePath)
{
    const CapturedLog log;
    const std::wstring path = WriteBytes(InSandbox(L"A.xml"), "old");
    std::wstring name = path;
    std::ranges::replace(name, L'\\', L'*');
    const UniqueHandle held(CreateMutexW(nullptr, TRUE, (L"Global\\"s + CharLowerW(name.data())).c_str()));

    OnThreads(2, [&](int thread) {
        EXPECT_EQ(thread == 0 ? Blank()->LoadFile(path) : Holding(1)->SaveToFile(path), E_FAIL);
    });
    EXPECT_EQ(log.Count(L"Locking file mutex failed"), 2);
    EXPECT_EQ(ReadBytes(path), "old");
}

TEST(FileBacking, WhatCanBeSavedCanBeLoadedAndNoMore)
{
    const CapturedLog log;
    const std::wstring path = InSandbox(L"a.xml");
    const std::size_t largestText = kLargestFile - InSection(R"(<t t="3"></t>)").size();
    CDataMgr document;
    document.SetString(L"s", L"t", std::wstring(largestText, L'x'));
    ASSERT_EQ(document.SaveToFile(path), S_OK);

    document.SetString(L"s", L"t", std::wstring(largestText + 1, L'x'));
    EXPECT_EQ(document.Save(), CP_E_SAVE);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(Reopen(path)->GetString(L"s", L"t", L"").size(), largestText);

    EXPECT_EQ(Reopen(WriteBytes(path, document.GetXml()))->DumpToString(), L"");
    EXPECT_EQ(log.Count(L"Invalid config file size - load aborted. File:" + path + L" Size:10485760 "), 1);
}

const ChildRole kOverwriter(L"overwriter", [](const std::wstring& path) {
    // It waits for the mutex, and so gets it the moment that the test's save or load lets go.
    std::shared_ptr<CNamedMutex> mutex;
    CreateNamedMutex(path.c_str(), &mutex);
    for (;;) {
        CNamedMutexLock lock;
        if (lock.Lock(mutex) && ReadBytes(path) != "<cfg/>") {
            Backdate(WriteBytes(path, "<cfg/>"));
        }
    }
});

TEST(FileBacking, AWriteRightAfterOursIsNoticed)
{
    const std::wstring path = WriteBytes(InSandbox(L"a.xml"), "<cfg/>");
    const Process other = kOverwriter.Start(path);
    const auto document = Holding(1);
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(document->SaveToFile(path), S_OK);
        ASSERT_TRUE(WaitUntil([&] { return document->HasChangedOnDisk(); })) << "round " << round;
    }
}

TEST(RegistryBacking, SavesOneValueAndLoadsItBack)
{
    const CapturedLog log;
    const auto loaded = Blank();
    EXPECT_EQ(loaded->LoadFromRegistry(kKey, L"v"), S_OK);
    EXPECT_EQ(log.Count(L"Failed to open registry key: Software\\Store"), 1);
    EXPECT_EQ(FileTimeToUInt64(loaded->GetTimestamp()), 0U);

    const auto saved = Holding(1);
    ASSERT_EQ(saved->SaveToRegistry(kKey, L"v"), S_OK);
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, kKey, L"v"), saved->GetXmlW());
    EXPECT_TRUE(saved->IsModified());

    EXPECT_TRUE(loaded->HasChangedOnDisk());
    EXPECT_EQ(loaded->Reload(), S_OK);
    EXPECT_FALSE(loaded->HasChangedOnDisk());
    EXPECT_EQ(loaded->GetInt(L"s", L"n", 0), 1);
    EXPECT_EQ(loaded->LoadFromRegistry(kKey, L"missing"), S_OK);

    ASSERT_EQ(saved->SaveToFile(InSandbox(L"copy.xml")), S_OK);
    saved->SetInt(L"s", L"n", 2);
    EXPECT_EQ(saved->Save(), S_OK);
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, kKey, L"v"), saved->GetXmlW()) << "a copy does not move it";

    const ReadOnlyKey readOnly(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(saved->Save(), CP_E_SAVE);
}

TEST(RegistryBacking, AMalformedValueFailsAndLeavesTheDocument)
{
    const struct {
        std::string bytes;
        DWORD type;
        HRESULT result;
    } cases[] = {
        {"", REG_SZ, S_OK},
        {"<\0\0\0"s, REG_BINARY, CP_E_MISSING},
        {"<\0\0"s, REG_SZ, CP_E_MISSING},
        {"<\0"s, REG_SZ, CP_E_MISSING},
        {std::string(0x40002, '\0'), REG_SZ, CP_E_MISSING},
        {"<\0\0\0"s, REG_EXPAND_SZ, CP_E_INVALID_DATA},
    };
    for (const auto& [bytes, type, result] : cases) {
        SetRegistryBytes(HKEY_CURRENT_USER, kKey, L"v", type, bytes);
        const auto document = Holding(1);
        EXPECT_EQ(document->LoadFromRegistry(kKey, L"v"), result) << type << ", " << bytes.size() << " bytes";
        EXPECT_EQ(document->GetInt(L"s", L"n", 0), 1);
    }
}

TEST(RegistryBacking, WhatCanBeSavedCanBeLoadedAndNoMore)
{
    const std::size_t largestText = 0x20000 - 1 - InSection(R"(<t t="3"></t>)").size();
    CDataMgr document;
    document.SetString(L"s", L"t", std::wstring(largestText, L'x'));
    ASSERT_EQ(document.SaveToRegistry(kKey, L"v"), S_OK);

    document.SetString(L"s", L"t", std::wstring(largestText + 1, L'x'));
    EXPECT_EQ(document.Save(), CP_E_SAVE);
    EXPECT_EQ(document.Reload(), S_OK);
    EXPECT_EQ(document.GetString(L"s", L"t", L"").size(), largestText);
}

} // namespace
