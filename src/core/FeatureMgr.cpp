#include "core/FeatureMgr.h"

#include "core/AppFolderMgr.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "stream/TempFolderMgr.h"

#include <fennick/Identity.h>

#include <algorithm>

namespace {

constexpr int kFeatureDisabledText = 845;
constexpr wchar_t kAllIndexing[] = L"DisableIndexAll";

struct Policy {
    unsigned feature;
    const wchar_t* valueName;
    /// A wider policy that refuses the feature too; may be null.
    const wchar_t* groupValueName;
};

constexpr Policy kPolicies[] = {
    {74, L"DisableCrashReportSending", nullptr},       {75, L"DisableUpdateCheck", nullptr},
    {79, L"DisableConfigurationDialog", nullptr},      {80, L"DisableIndexCreate", kAllIndexing},
    {81, L"DisableIndexAddExisting", kAllIndexing},    {82, L"DisableIndexCreateGroup", kAllIndexing},
    {83, L"DisableIndexDelete", kAllIndexing},         {84, L"DisableIndexRemove", kAllIndexing},
    {85, L"DisableIndexEdit", kAllIndexing},           {86, L"DisableIndexUpdate", kAllIndexing},
    {87, L"DisableIndexCreateSchedule", kAllIndexing}, {88, L"DisableIndexDeleteSchedule", kAllIndexing},
    {89, L"DisableIndexEditSchedule", kAllIndexing},   {90, L"DisableIndexAddToSchedule", kAllIndexing},
    {94, L"DisableIndexOpenManager", kAllIndexing},    {95, kAllIndexing, nullptr},
};

// The first root that has the value decides, so the machine's 0 outranks the user's 1.
bool ReadPolicyFlag(const wchar_t* valueName)
{
    if (!valueName) {
        return false;
    }
    std::wstring key;
    CONFIGLIB::GetRegistryPolicyRoot(&key);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (const auto value = ReadRegistryDword(root, key, valueName)) {
            return *value != 0;
        }
    }
    return false;
}

// The format comes from a language file, so it is never given to printf.
std::wstring FillPlaceholder(std::wstring_view format, const std::wstring& name)
{
    constexpr std::wstring_view kPlaceholders[] = {L"%s", L"%ls", L"%ws"};

    std::wstring text;
    bool filled = false;
    while (!format.empty()) {
        const auto* placeholder =
            std::ranges::find_if(kPlaceholders, [&](auto form) { return format.starts_with(form); });
        if (!filled && placeholder != std::end(kPlaceholders)) {
            text += name;
            format.remove_prefix(placeholder->size());
            filled = true;
        } else {
            text += format.front();
            format.remove_prefix(format.starts_with(L"%%") ? 2 : 1);
        }
    }
    return text;
}

} // namespace

HRESULT CFeatureMgr::SetFeatureValue(unsigned id, int value)
{
    if (id >= m_values.size()) {
        return E_INVALIDARG;
    }
    m_values[id] = value;
    return S_OK;
}

HRESULT CFeatureMgr::Initialize(int)
{
    if (std::wstring folder; SUCCEEDED(g_AppFolderMgr.GetBaseTempFolder(&folder))) {
        SetTempFolderRoot(folder);
    }
    if (std::wstring folder; SUCCEEDED(g_AppFolderMgr.GetLogFileLocation(&folder))) {
        SetTempFolderLogDir(folder);
    }
    return S_OK;
}

FEATURE::FeatureAnswer CFeatureMgr::QueryFeature(unsigned id)
{
    const Policy* policy = std::ranges::find(kPolicies, id, &Policy::feature);
    const bool refused = policy != std::end(kPolicies) &&
                         (ReadPolicyFlag(policy->groupValueName) || ReadPolicyFlag(policy->valueName));
    return refused ? FEATURE::FEATURE_REFUSED : FEATURE::FEATURE_ALLOWED;
}

std::wstring CFeatureMgr::GetFeatureMessage(unsigned id)
{
    const auto textId = static_cast<int>(id);
    const std::wstring name = GetLanguageString(textId);
    return FillPlaceholder(GetLanguageString(kFeatureDisabledText),
                           name.empty() ? std::to_wstring(textId) : name);
}
