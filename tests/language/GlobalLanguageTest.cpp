#include "support/Installation.h"
#include "support/LanguageFixture.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

namespace {

class GlobalLanguage : public LanguageFixture {
protected:
    GlobalLanguage() { CONFIGLIB::CreateBlankConfigDataMgr(&config); }

    HRESULT LoadConfigured() { return CONFIGLIB::LoadLanguageMgr(&loaded, config, L"lang-en.xml"); }

    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    std::shared_ptr<RES::ILanguageMgr> loaded;
};

TEST_F(GlobalLanguage, TheConfiguredFileComesBeforeTheDefaultOne)
{
    const std::wstring folder = InstallInSandbox() + L"\\config\\";
    WriteBytes(folder + L"lang-en.xml", "<translation helplang='en'/>");
    WriteBytes(folder + L"lang-de.xml", "<translation helplang='de'/>");

    EXPECT_EQ(CONFIGLIB::LoadLanguageMgr(nullptr, config, L"lang-en.xml"), S_OK);
    EXPECT_STREQ(language->GetHelpLanguage(), L"en");

    config->SetString(L"Language", L"File", L"lang-de.xml");
    EXPECT_EQ(LoadConfigured(), S_OK);
    EXPECT_EQ(loaded, language);
    EXPECT_STREQ(language->GetHelpLanguage(), L"de");
    EXPECT_EQ(language->GetFileName(), folder + L"lang-de.xml");
}

TEST_F(GlobalLanguage, AMissingFileFallsBackOnTheModulesOwnDocument)
{
    g_ModuleInstance = GetModuleHandleW(nullptr);

    EXPECT_EQ(LoadConfigured(), S_OK);

    EXPECT_STREQ(language->GetHelpLanguage(), L"built in");
    EXPECT_EQ(log.Count(L"Opening xml file"), 1);
}

TEST_F(GlobalLanguage, WithoutEitherTheLoadFails)
{
    InstallInSandbox();

    EXPECT_EQ(LoadConfigured(), E_FAIL);

    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(log.Count(L"Looking for resource"), 1);
    EXPECT_EQ(log.Count(L"Loading default text file resource"), 1);
}

TEST_F(GlobalLanguage, WithoutAManagerThereIsNothingToGetOrLoad)
{
    CONFIGLIB::GetLanguageMgr(&loaded);
    EXPECT_EQ(loaded, language);

    g_GlobalMgr.Get()->SetMgr(GLOBALMGR_LANGUAGE, nullptr);

    EXPECT_EQ(CONFIGLIB::GetLanguageMgr(&loaded), S_OK);
    EXPECT_EQ(LoadConfigured(), CP_E_NO_LANGUAGE);
    EXPECT_EQ(loaded, nullptr);
}

} // namespace
