#include "core/StartedLibrary.h"
#include "runtime/Encoding.h"
#include "runtime/LogFile.h"
#include "runtime/LogMgr.h"
#include "support/CapturedLog.h"
#include "support/Process.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <thread>

using namespace CONFIGLIB;

namespace {

constexpr wchar_t kCoreKey[] = L"Software\\Veltrane\\QuarrixPro\\Core";

std::string WithConfigFolder(const std::string& items)
{
    return ConfigText("FOLDERS", R"(<ConfigFile t="3">$(InstallFolder)\c</ConfigFile>)" + items);
}

void StoreInRegistry(const std::string& items)
{
    SetRegistryText(HKEY_CURRENT_USER, kCoreKey, L"Folders", ToWide(CP_UTF8, WithConfigFolder(items)));
}

std::wstring Folder(const Config& master, const wchar_t* item)
{
    return master->GetString(L"FOLDERS", item, L"");
}

TEST(MasterConfiguration, AnInstalledCopyMovesItsFileIntoTheRegistryOnce)
{
    StartLibrary();
    const std::wstring file =
        WriteBytes(InSandbox(L"app\\master.xml"), WithConfigFolder(R"(<Extra t="3">x</Extra>)"));
    Config master;
    EXPECT_EQ(LoadMasterConfiguration(&master), S_OK);
    EXPECT_EQ(GetRegistryText(HKEY_CURRENT_USER, kCoreKey, L"Folders"), master->GetXmlW());

    WriteBytes(file, "no longer read");
    EXPECT_EQ(LoadMasterConfiguration(&master), S_OK);
    EXPECT_EQ(Folder(master, L"Extra"), L"x");
    EXPECT_EQ(Folder(master, L"DefaultData"), L"$(ApplicationData)");
}

TEST(MasterConfiguration, AFolderThatIsNotAbsoluteGivesWayToItsDefault)
{
    StartLibrary();
    const std::pair<std::string, bool> cases[] = {
        {R"(d:\logs)", true},
        {R"(\\server\share)", true},
        {R"(\\?\C:\logs)", true},
        {"$(TempFolder)", true},
        {"logs", false},
        {R"(\logs)", false},
        {"C:logs", false},
        {R"(\\)", false},
        {"$(", false},
        {"", false},
    };
    for (const auto& [value, stays] : cases) {
        StoreInRegistry(R"(<LogFile t="3">)" + value + "</LogFile>");
        Config master;
        ASSERT_EQ(LoadMasterConfiguration(&master), S_OK);
        EXPECT_EQ(Folder(master, L"LogFile"),
                  stays ? ToWide(CP_UTF8, value) : LR"($(ApplicationData)\logs\)");
    }
}

TEST(MasterConfiguration, TheCachedDocumentFollowsItsStoreAndIsRepairedAgain)
{
    StartLibrary(L"portable.dll");
    Config first;
    Config second;
    EXPECT_EQ(GetGlobalMasterConfiguration(&first), CP_S_DEFAULTS_USED);

    const std::wstring file = InSandbox(L"app\\master.xml");
    Backdate(WriteBytes(file, WithConfigFolder(R"(<LogFile t="3">relative</LogFile>)")));
    EXPECT_EQ(GetGlobalMasterConfiguration(&second), S_OK);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Folder(first, L"ConfigFile"), LR"($(InstallFolder)\c)");
    EXPECT_EQ(Folder(first, L"LogFile"), LR"($(InstallFolder)\logs\)");
}

TEST(MasterConfiguration, RecoversOnceABrokenFileIsGone)
{
    StartLibrary(L"portable.dll");
    const CapturedLog log;
    Config master;
    EXPECT_EQ(GetGlobalMasterConfiguration(&master), CP_S_DEFAULTS_USED);

    const std::wstring file = WriteBytes(InSandbox(L"app\\master.xml"), "<broken");
    EXPECT_EQ(GetGlobalMasterConfiguration(&master), CP_E_INVALID_DATA);
    EXPECT_EQ(log.Count(L"Loading user config file failed"), 1);

    DeleteFileW(file.c_str());
    EXPECT_EQ(GetGlobalMasterConfiguration(&master), CP_S_DEFAULTS_USED);
    EXPECT_EQ(Folder(master, L"ConfigFile"), LR"($(InstallFolder)\config\)");
}

TEST(MasterConfiguration, RefusesToLoadFromInsideItsOwnLoad)
{
    // The first run logs that the registry key is missing.
    StartLibrary();
    HRESULT nested = S_OK;
    const auto askAgain = [&](std::wstring*) {
        Config same;
        nested = GetGlobalMasterConfiguration(&same);
    };
    GetLogMgr()->SetDefaultLog(std::make_shared<CLogFile>(askAgain, askAgain));

    Config master;
    EXPECT_EQ(GetGlobalMasterConfiguration(&master), CP_S_DEFAULTS_USED);
    EXPECT_EQ(nested, CP_E_REENTERED);
}

TEST(MasterConfiguration, AThreadThatLogsFromInsideTheDocumentDoesNotDeadlock)
{
    StartLibrary();
    Config master;
    ASSERT_TRUE(SUCCEEDED(GetGlobalMasterConfiguration(&master)));

    // The document reports a failed save with its lock held, and a log's first entry asks for the folders.
    const std::jthread asker([](const std::stop_token& stop) {
        for (Config same; !stop.stop_requested();) {
            GetGlobalMasterConfiguration(&same);
        }
    });
    for (int round = 0; round < 50; ++round) {
        GetLogMgr()->SetDefaultLog(GetAppLogFile());
        EXPECT_EQ(master->SaveToFile(InSandbox(L"no folder\\master.xml")), CP_E_SAVE);
    }
    EXPECT_TRUE(Exists(InProfile(L"\\logs\\core_tests-app.log")));
}

} // namespace
