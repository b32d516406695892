#include "runtime/Globals.h"

std::wstring GetLanguageString(int id, const wchar_t* withoutLanguageMgr)
{
    const auto language = g_LanguageMgr.load();
    return language ? language->GetStringById(id) : withoutLanguageMgr;
}
