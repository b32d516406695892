/*
 * Copies a translated text, or returns the substitute if no manager can copy one.
 */
#include "runtime/Globals.h"

std::wstring GetLanguageString(int id, const wchar_t* withoutLanguageMgr)
{
    const auto language = std::dynamic_pointer_cast<ILanguageStringCopier>(g_LanguageMgr.Get());
    return language ? language->CopyStringById(id) : withoutLanguageMgr;
}
