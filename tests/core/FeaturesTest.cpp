#include "core/FeatureMgr.h"
#include "core/StartedLibrary.h"
#include "stream/TempFolderMgr.h"

#include <gtest/gtest.h>

namespace {

TEST(Features, TheMessageIsNeverUsedAsAPrintfFormat)
{
    EXPECT_EQ(CFeatureMgr().GetFeatureMessage(74), L"<no language>");

    StartLibrary();
    const auto message = [](unsigned id, const std::string& format) {
        g_LanguageMgr.Get()->LoadXml(
            R"(<translation><string id="2"><res id="74" text="100%% %s"/><res id="845" text=")" + format +
            R"("/></string></translation>)");
        return CFeatureMgr().GetFeatureMessage(id);
    };
    EXPECT_EQ(message(74, "[%s] is off"), L"[100%% %s] is off");
    EXPECT_EQ(message(85, "%ls is off"), L"85 is off");
    EXPECT_EQ(message(85, "%%s %n %d %s %s %"), L"%s %n %d 85 %s %");
}

TEST(Features, AnIdOutsideTheTableIsRefused)
{
    EXPECT_EQ(CFeatureMgr().SetFeatureValue(255, 1), S_OK);
    EXPECT_EQ(CFeatureMgr().SetFeatureValue(256, 1), E_INVALIDARG);
}

TEST(Features, InitialisingMovesTemporaryFilesToTheConfiguredFolderUntilCleanUp)
{
    StartLibrary();
    WriteBytes(InSandbox(L"app\\master.xml"),
               ConfigText("FOLDERS", R"(<TempFolder t="3">$(InstallFolder)\t</TempFolder>)"));
    EXPECT_EQ(CFeatureMgr().Initialize(0), S_OK);

    std::wstring folder;
    ASSERT_EQ(GetProcessTempFolder(&folder), S_OK);
    EXPECT_TRUE(folder.starts_with(InSandbox(L"app\\t\\")));
    CONFIGLIB::CleanUp();
    EXPECT_FALSE(Exists(folder));
}

} // namespace
