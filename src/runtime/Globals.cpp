#include "runtime/Globals.h"

std::wstring GetLanguageString(int id, const wchar_t* withoutLanguageMgr)
{
    const auto language = g_LanguageMgr.load();
    if (auto* copier = dynamic_cast<ILanguageStringCopier*>(language.get())) {
        return copier->CopyStringById(id);
    }
    return language ? language->GetStringById(id) : withoutLanguageMgr;
}
