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

TEST(BuiltOnAFullDisk, ADamagedMainConfigurationStaysAndNoSaveSaysItStoredWhatItCouldNot)
{
    // The build made the damaged file, which is too large to be written here: it gets a second name.
    const std::wstring damaged = BuiltFile(L"damaged-config.xml");
    const std::wstring path = MakeFolder(ConfigFolder()) + L"\\config_v9.xml";
    Require(CreateHardLinkW(path.c_str(), damaged.c_str(), nullptr), "linking the damaged file");
    const std::string damage = ReadBytes(damaged);
    ASSERT_GT(damage.size(), 200000U);
    LinkBuiltDll();
    WriteBytes(InSandbox(L"app\\Tobrisk.exe"), "");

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

} // namespace
