#include "core/AppFolderMgr.h"
#include "core/StartedLibrary.h"
#include "support/CapturedLog.h"
#include "support/TestRegistry.h"

#include <gmock/gmock.h>

namespace {

std::wstring Resolve(const std::wstring& value)
{
    std::wstring folder = L"failed";
    CAppFolderMgr().ResolveFolderPath(value, &folder);
    return folder;
}

TEST(Folders, EachExportCreatesItsDefaultFolder)
{
    StartLibrary();
    const std::pair<HRESULT (*)(std::wstring*), std::wstring> cases[] = {
        {CONFIGLIB::GetConfigLocation, InProfile(L"\\config\\")},
        {CONFIGLIB::GetLogFileLocation, InProfile(L"\\logs\\")},
        {CONFIGLIB::GetCacheFolder, InProfile(L"\\Cache\\")},
        {CONFIGLIB::GetFavouritesFolder, InProfile(L"\\Favorites\\")},
        {CONFIGLIB::GetIndexFolder, InProfile(L"\\Index\\")},
        {CONFIGLIB::GetCrashReportFolder, InProfile(L"\\CrashReports\\")},
        {CONFIGLIB::GetIndexLogFolder, InProfile(L"\\IndexLog\\")},
        {CONFIGLIB::GetBaseTempFolder, InSandbox(L"temp\\")},
    };
    for (const auto& [getter, expected] : cases) {
        std::wstring folder;
        EXPECT_EQ(getter(&folder), S_OK);
        EXPECT_EQ(folder, expected);
        EXPECT_TRUE(Exists(folder));
    }
    std::wstring folder;
    EXPECT_EQ(g_AppFolderMgr.GetFolder(L"NoSuchItem", &folder), CP_E_INVALID_DATA);
}

TEST(Folders, ResolvingKnowsOneKindOfMacroAndExpandingThreeInAnyCase)
{
    StartLibrary();
    EXPECT_EQ(Resolve(L"$(QuarrixProFolder)\\a"), InSandbox(L"app\\a"));
    EXPECT_EQ(Resolve(L"$(ApplicationData)\\$(TempFolder)"), InProfile(L"\\$(TempFolder)"));
    EXPECT_EQ(Resolve(InSandbox(L"$(installfolder)")), InSandbox(L"$(installfolder)"));

    EXPECT_EQ(
        g_AppFolderMgr.ExpandFolderMacros(L"$(installfolder)|$(APPLICATIONDATA)|$(TempFolder)|$(TempFolder)"),
        InSandbox(L"app|") + InProfile(L"|") + InSandbox(L"temp|$(TempFolder)"));
}

TEST(Folders, ThunderbirdProfilesAreListedUpToTheFirstGapAndNeverCreated)
{
    EXPECT_EQ(Resolve(L"$(ThunderbirdProfiles);"), L"$(ThunderbirdProfiles);");

    WriteBytes(InSandbox(L"appdata\\Thunderbird\\profiles.ini"),
               "[Profile0]\r\nPath=C:\\Mail\r\n[Profile1]\r\nIsRelative=1\r\nPath=Profiles/"
               "x\r\n[Profile3]\r\nPath=C:\\No\r\n");
    const std::wstring second = InSandbox(L"appdata\\Thunderbird\\Profiles\\x");
    EXPECT_EQ(Resolve(L"$(ThunderbirdProfiles);"), L"C:\\Mail;" + second + L";");
    EXPECT_FALSE(Exists(second));
}

TEST(Folders, AMacroWithoutAFolderIsNotCreatedUnderItsOwnName)
{
    const CapturedLog log;
    WriteBytes(InSandbox(L"appdata"), "a file, so that the shell cannot make the folder");
    SetRegistryText(HKEY_CURRENT_USER, kUserShellFoldersKey, L"AppData", InSandbox(L"appdata\\roaming"));
    const std::wstring current = MakeFolder(InSandbox(L"current"));
    EXPECT_EQ(Resolve(current + L"\\$(ApplicationData)"), L"failed");
    EXPECT_EQ(log.Count(L"Creating core folder failed"), 1);
    EXPECT_THAT(ListFolder(current), testing::IsEmpty());
}

} // namespace
