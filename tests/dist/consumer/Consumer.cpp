// Passes each kind of public type across the DLL's boundary, knowing only the installed package.

#include <fennick/ConfigLib.h>

#include <cstdio>
#include <source_location>

using namespace CONFIGLIB;
using namespace INTERNAL_IFC;

// In a file of its own, so that this one shows that <fennick/ConfigLib.h> needs no Boost.
bool MatchesExpression(RES::ILanguageMgr& language, int id, const wchar_t* text);

namespace {

int g_Failures = 0;

void Expect(bool holds, std::source_location where = std::source_location::current())
{
    if (!holds) {
        std::printf("Failed in line %u\n", where.line());
        ++g_Failures;
    }
}

void UseErrorsAndLogs()
{
    const CCP_Exception error(CP_E_SAVE, L"Saving", 0, false, 1);
    const auto tracker = BeginLogTracking(1, false);
    std::dynamic_pointer_cast<ILogMgr>(GetGlobalMgr(nullptr, nullptr)->GetMgr(GLOBALMGR_LOG))
        ->GetLog()
        ->LogError(&error, L"");
    EndLogTracking();
    Expect(tracker->GetAllErrorText() == error.GetDescription(false));
}

void UseDocuments()
{
    std::shared_ptr<IConfigDataMgr> single;
    std::shared_ptr<IConfigMultipleDataMgr> multiple;
    CreateBlankConfigDataMgr(&single);
    CreateMultiConfigDataMgr(&multiple);
    multiple->SetDefaultConfig(single);

    const CT_BYTELIST bytes{1, 2, 3};
    std::dynamic_pointer_cast<IConfigDataMgr>(multiple)->SetBinary(L"s", L"b", bytes);
    Expect(single->GetItemType(L"s", L"b") == CONFIG_ITEM_BINARY && *single->GetBinary(L"s", L"b") == bytes);

    const auto master = std::dynamic_pointer_cast<CMasterConfig>(
        GetGlobalMgr(nullptr, nullptr)->GetMgr(GLOBALMGR_MASTERCONFIG));
    Expect(master && master->GetConfig()->SectionExists(L"FOLDERS"));
}

void UseManagers()
{
    std::shared_ptr<IConfigInterpreterList> interpreters;
    CreateBlankConfigInterpreterList(&interpreters);
    interpreters->AddIFilterInterpreter(L"xyz", true);
    Expect(interpreters->IsFileTypeEnabled(IsTextExtractorInterpreter, L"xyz"));

    std::shared_ptr<RES::ILanguageMgr> language;
    std::shared_ptr<FEATURE::IFeatureMgr> features;
    GetGlobalMgr(&language, &features);
    language->LoadXml("<translation><string id='2'><res id='1' regex='caf\xc3\xa9'/></string></translation>");
    Expect(MatchesExpression(*language, 1, L"CAF\u00c9"));
    Expect(features->QueryFeature(74) == FEATURE::FEATURE_ALLOWED);
    Expect(CONFIGLIB::GetNumberFormatW()->format.Grouping == 3);
}

} // namespace

int main()
{
    UseErrorsAndLogs();
    UseDocuments();
    UseManagers();
    CleanUp();
    return g_Failures;
}
