#include <fennick/Language.h>
#include <fennick/LanguageRegex.h>

bool MatchesExpression(RES::ILanguageMgr& language, int id, const wchar_t* text)
{
    return boost::regex_match(text, *language.GetRegexMgr()->GetRegex(id));
}
