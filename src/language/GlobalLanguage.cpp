// The exports through which programs reach the one registered language manager.

#include "language/LanguageMgr.h"
#include "language/TextFileResource.h"
#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"

namespace {

// Hands out the registered language manager and turns failures into HRESULTs. LoadLanguageMgr has
// to come first: it fills the manager from the configured file or, failing that, from the built-in
// text. The translate calls depend on it, since they refuse a manager that holds no dialogs or
// menus.
constexpr int kNoOverrideMenu = -1;
constexpr wchar_t kCheckingManager[] = L"Checking language mgr";

std::shared_ptr<RES::ILanguageMgr> RequireLoadedLanguage()
{
    auto language = GetGlobalLanguageMgr();
    ThrowUnless(language && language->IsLoaded(), CP_E_NO_LANGUAGE, kCheckingManager);
    return language;
}

} // namespace

std::shared_ptr<RES::ILanguageMgr> GetGlobalLanguageMgr()
{
    return FindGlobalMgr<RES::ILanguageMgr>(GLOBALMGR_LANGUAGE);
}

HRESULT CONFIGLIB::GetLanguageMgr(std::shared_ptr<RES::ILanguageMgr>* out)
{
    *out = GetGlobalLanguageMgr();
    // An empty pointer is a success here too, so callers must test what they got.
    return S_OK;
}

HRESULT CONFIGLIB::TranslateDialog(int dialogId, HWND window)
{
    return CatchAndReport([&] {
        return ThrowIfFailed(RequireLoadedLanguage()->TranslateDialog(dialogId, window),
                             L"Translating dialog");
    });
}

HRESULT CONFIGLIB::TranslateMenu(int menuId, int overrideMenuId, HMENU menu)
{
    return CatchAndReport([&] {
        return ThrowIfFailed(RequireLoadedLanguage()->TranslateMenu(menuId, overrideMenuId, menu),
                             L"Translating menu");
    });
}

HRESULT CONFIGLIB::TranslateMenu(int menuId, HMENU menu)
{
    // CLanguageMgr takes an override only from an id above 0, so -1 looks none up.
    return TranslateMenu(menuId, kNoOverrideMenu, menu);
}

HRESULT CONFIGLIB::GetLangFileLocation(std::wstring* out)
{
    return CatchAndReport(
        [&] { ThrowIfFailed(GetAppRelativePath(L"config\\", out), L"Getting lang file path"); });
}

HRESULT CONFIGLIB::LoadLanguageMgr(std::shared_ptr<RES::ILanguageMgr>* out,
                                   const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                                   const wchar_t* defaultFileName)
{
    return CatchAndReport([&] {
        auto language = GetGlobalLanguageMgr();
        ThrowUnless(language, CP_E_NO_LANGUAGE, kCheckingManager);

        const std::wstring fileName = config->GetString(L"Language", L"File", defaultFileName);
        std::wstring folder;
        ThrowIfFailed(GetLangFileLocation(&folder), L"Getting lang file location");

        // A file that fails is no failure of this call. LoadXml empties the dialogs and menus
        // before it fills them, so none from a half-read file mix with the built-in ones.
        if (FAILED(language->LoadFromFile(folder + fileName))) {
            std::string builtIn;
            ThrowIfFailed(LoadTextFileResource(&builtIn), L"Loading default text file resource");
            ThrowIfFailed(language->LoadXml(builtIn), L"Loading default language xml");
        }
        // Written only after a load has succeeded; on failure the caller's pointer keeps its
        // value.
        if (out) {
            *out = std::move(language);
        }
    });
}
