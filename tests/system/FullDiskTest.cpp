// This program is run with a limit of 200000 bytes on the files that it writes, as on a disk that is nearly
// full: a larger damaged configuration cannot be copied.

#include "support/BuiltDll.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

using Config = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;
using testing::HasSubstr;

namespace {

std::wstring ConfigFolder()
{
    return InSandbox(L"appdata\\Veltrane\\Tobrisk\\config");
}

Config LoadMain()
{
    Config config;
    EXPECT_EQ(EXPORTED(LoadMainConfiguration)(&config), S_OK);
    return config;
}

// Loads the damaged file, as every process does at the start, and tries to save a change.
const ChildRole kSaver(L"saver", [](const std::wstring& /*argument*/) {
    LoadBuiltDll();
    const Config config = LoadMain();
    EXPECT_EQ(config->GetPath(), ConfigFolder() + L"\\config_v9.xml");
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
});

// Another program writes a damaged text that can be kept in place of the one that could not: the refusal ends
// once a reload has found it.
const ChildRole kSaverOfTheNextDamage(L"saver-of-the-next-damage", [](const std::wstring& /*argument*/) {
    LoadBuiltDll();
    const Config config = LoadMain();
    const std::wstring path = config->GetPath();
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    // In place of the link, never through it: it leads to the build's own file.
    Require(MoveFileExW(InSandbox(L"next-damage.xml").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING),
            "replacing the link");
    EXPECT_EQ(config->Save(), CP_E_SAVE);
    EXPECT_EQ(config->Reload(), CP_E_INVALID_DATA);
    config->SetInt(L"Options", L"TabSize", 6);
    EXPECT_EQ(config->Save(), S_OK);
    EXPECT_EQ(ReadBytes(path + L".bad"), "<html");
});

// The build made the damaged file, which is too large to be written here: it gets a second name. Each test
// has a file of its own, as what one does to a file that another holds open depends on that.
std::string LinkTheDamagedFile(const wchar_t* built)
{
    const std::wstring damaged = BuiltFile(built);
    const std::wstring path = MakeFolder(ConfigFolder()) + L"\\config_v9.xml";
    Require(CreateHardLinkW(path.c_str(), damaged.c_str(), nullptr), "linking the damaged file");
    LinkBuiltDll();
    WriteBytes(InSandbox(L"app\\Tobrisk.exe"), "");
    return ReadBytes(damaged);
}

TEST(BuiltOnAFullDisk, ADamagedMainConfigurationStaysAndNoSaveSaysItStoredWhatItCouldNot)
{
    const std::wstring path = ConfigFolder() + L"\\config_v9.xml";
    const std::string damage = LinkTheDamagedFile(L"damaged-config.xml");
    ASSERT_GT(damage.size(), 200000U);

    for (int process = 0; process < 2; ++process) {
        ASSERT_EQ(kSaver.Start().Wait(), 0U);
        EXPECT_TRUE(ReadBytes(path) == damage);
        EXPECT_THAT(ListFolder(ConfigFolder()), testing::ElementsAre(L"config_v9.xml"));
    }
    const std::string log =
        ReadBytes(InSandbox(L"appdata\\Veltrane\\Tobrisk\\logs\\system_full_disk_tests-app.log"));
    EXPECT_THAT(log,
                HasSubstr("Config not saved, as the damaged file that it would replace could not be kept: "));
}

TEST(BuiltOnAFullDisk, AStandInRefusedForADamageItCouldNotKeepSavesOnceItCanKeepTheNext)
{
    const std::string damage = LinkTheDamagedFile(L"damaged-config-2.xml");
    WriteBytes(InSandbox(L"next-damage.xml"), "<html");
    ASSERT_EQ(kSaverOfTheNextDamage.Start().Wait(), 0U);
    EXPECT_TRUE(ReadBytes(BuiltFile(L"damaged-config-2.xml")) == damage);
}

} // namespace
