#include "stream/FolderDeletion.h"
#include "stream/TempFolderMgr.h"
#include "support/CapturedLog.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <gmock/gmock.h>

#include <algorithm>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr wchar_t kIdFile[] = L"{FC2D503D-DC27-4593-8A87-A41629E8034C}_id";
constexpr wchar_t kAliveFile[] = L"{FC2D503D-DC27-4593-8A87-A41629E8034C}_alive";

std::wstring ProcessFolder()
{
    std::wstring folder;
    EXPECT_EQ(GetProcessTempFolder(&folder), S_OK);
    return folder;
}

TEST(TempFolder, IsMadeOnceMarkedAndDeletedAtCleanUp)
{
    const std::wstring folder = ProcessFolder();
    EXPECT_EQ(ProcessFolder(), folder);
    EXPECT_THAT(ListFolder(InSandbox(L"temp")),
                ElementsAre(testing::AllOf(StartsWith(L"Qxf"), testing::EndsWith(L".tmp.dir"))));
    EXPECT_THAT(ListFolder(folder), ElementsAre(kAliveFile, kIdFile));
    EXPECT_EQ(ReadBytes(folder + L"\\" + kIdFile),
              std::to_string(GetCurrentProcessId()) + ": " + GetCommandLineA());

    SetTempFolderRoot(MakeFolder(InSandbox(L"root")));
    EXPECT_THAT(ListFolder(folder), ElementsAre(kIdFile));
    EXPECT_THAT(ProcessFolder(), StartsWith(InSandbox(L"root\\")));
    SetFileAttributesW(WriteBytes(ProcessFolder() + L"\\sub\\file", "").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(CleanUpProcessTempFolders(), S_OK);
    EXPECT_THAT(ListFolder(InSandbox(L"temp")), IsEmpty());
    EXPECT_THAT(ListFolder(InSandbox(L"root")), IsEmpty());
}

TEST(TempFolder, AMissingRootGivesWayToTheSystems)
{
    const CapturedLog log;
    SetTempFolderRoot(InSandbox(L"missing"));
    EXPECT_THAT(ProcessFolder(), StartsWith(InSandbox(L"temp\\Qxf")));
    EXPECT_THAT(log.Lines(),
                ElementsAre(StartsWith(L"Unable to create temp folder at: " + InSandbox(L"missing"))));
}

TEST(TempFolder, IsNeverOneThatAnotherProcessHas)
{
    // The system hands out the same few names again and again, so take each that it has given so far.
    std::vector<std::wstring> folders;
    std::vector<std::unique_ptr<CTempFolderMgr>> owners;
    for (int i = 0; i < 30; ++i) {
        owners.emplace_back(std::make_unique<CTempFolderMgr>())->GetProcessFolder(&folders.emplace_back());
    }
    std::ranges::sort(folders);
    EXPECT_EQ(std::ranges::adjacent_find(folders), folders.end());
    EXPECT_EQ(ListFolder(InSandbox(L"temp")).size(), folders.size());
}

TEST(TempFolder, OneThatCannotBeDeletedStillNamesItsOwner)
{
    const CapturedLog log;
    const std::wstring folder = ProcessFolder();
    const std::string id = ReadBytes(folder + L"\\" + kIdFile);
    const auto holder = HoldFile(WriteBytes(folder + L"\\busy", ""));

    EXPECT_EQ(CleanUpProcessTempFolders(), S_OK);
    EXPECT_EQ(log.Count(L"Unable to delete: " + folder + L"\\busy"), 1);
    EXPECT_EQ(ReadBytes(folder + L"\\" + kIdFile), id);
}

TEST(TempFolder, OneOfCountlessUndeletableFilesLogsTheFirstTenAndHowManyMoreStayed)
{
    // A subfolder that stays is an entry of its own, and its level's failure is reported with it.
    const struct {
        const wchar_t* before;
        const wchar_t* after;
        std::size_t levelReports;
        const wchar_t* more;
    } cases[] = {
        {L"\\busy", L"", 0, L"990"},
        {L"\\sub", L"\\busy", 5, L"1990"},
    };
    for (const auto& [before, after, levelReports, more] : cases) {
        SCOPED_TRACE(testing::PrintToString(before));
        const CapturedLog log;
        const std::wstring folder = ProcessFolder();
        std::vector<UniqueHandle> holders(1000);
        for (std::size_t i = 0; i < holders.size(); ++i) {
            holders[i] = HoldFile(WriteBytes(folder + before + std::to_wstring(i) + after, ""));
        }
        WriteBytes(folder + L"\\free\\file", "");

        EXPECT_EQ(CleanUpProcessTempFolders(), S_OK);

        const std::vector<std::wstring> lines = log.Lines();
        ASSERT_EQ(lines.size(), 10 + levelReports + 1);
        const auto isEntry = [](const std::wstring& line) { return line.starts_with(L"Unable to delete: "); };
        EXPECT_EQ(std::ranges::count_if(lines, isEntry), 10);
        EXPECT_EQ(lines.back(),
                  more + std::wstring(L" more entries of a folder tree could not be deleted; only "
                                      L"the first 10 failures are logged in full."));
        EXPECT_FALSE(Exists(folder + L"\\free"));
        EXPECT_TRUE(Exists(folder + L"\\" + kIdFile));
    }
}

TEST(TempFolder, IsDeletedDownToNineLevels)
{
    const CapturedLog log;
    for (const std::wstring nested : {LR"(\1\2\3\4\5\6\7\8\9)", LR"(\1\2\3\4\5\6\7\8\9\10)"}) {
        const std::wstring folder = ProcessFolder();
        MakeFolder(folder + nested);
        CleanUpProcessTempFolders();
        EXPECT_EQ(Exists(folder), nested.ends_with(L"10"));
    }
    EXPECT_EQ(log.Count(L"Delete folder recursion limit reached"), 1);
}

TEST(TempFolder, IsTrackedOnlyWhenTheRegistryAsks)
{
    SetTempFolderLogDir(InSandbox());
    ProcessFolder();
    EXPECT_FALSE(Exists(InSandbox(L"TrackTempFolder.log")));

    CleanUpProcessTempFolders();
    SetRegistryDword(HKEY_CURRENT_USER, L"Software\\Veltrane", L"TrackTempFolder", 1);
    ProcessFolder();
    EXPECT_THAT(ReadBytes(InSandbox(L"TrackTempFolder.log")),
                HasSubstr(std::string(".tmp.dir: ") + GetCommandLineA()));
}

// Wine shows the host's link to a folder as a reparse point, but can neither make nor remove one. So this
// cannot show the link going, only that nothing behind it does.
TEST(FolderDeletion, NeverReachesThroughALink)
{
    const std::wstring outside = WriteBytes(InSandbox(L"outside\\precious"), "x");
    const std::wstring inside = WriteBytes(InSandbox(L"tree\\file"), "x");
    const std::wstring link = InSandbox(L"tree\\link");
    RunOnHost(L"ln", L"-s ../outside tree/link", [&] { return Exists(link); });

    DeleteFolderTree(link + L"\\", 1, 10);
    DeleteFolderTree(InSandbox(L"tree"), 1, 10);
    EXPECT_TRUE(Exists(outside));
    EXPECT_FALSE(Exists(inside));

    RunOnHost(L"rm", L"-f tree/link", [&] { return !Exists(link); });
}

} // namespace
