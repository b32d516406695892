#pragma once

// The module-wide values that start-up fills and every folder may read. Each is empty before start-up, and
// the two managers again after clean-up.
//
// Module-wide objects that others use during unloading are inline variables, here and in other headers: the
// language builds such a variable before, and destroys it after, the statics of every file that includes it.

#include "runtime/ModulePointer.h"

#include <fennick/Language.h>
#include <fennick/Managers.h>

#include <windows.h>

#include <memory>
#include <string>

inline HINSTANCE g_ModuleInstance = nullptr;
inline ModulePointer<INTERNAL_IFC::IGlobalMgr> g_GlobalMgr;
inline ModulePointer<RES::ILanguageMgr> g_LanguageMgr;

/// The manager registered under `id`; empty when there is no registry, no such manager or one of another
/// kind.
template <typename Manager>
std::shared_ptr<Manager> FindGlobalMgr(int id)
{
    const auto registry = g_GlobalMgr.Get();
    return registry ? std::dynamic_pointer_cast<Manager>(registry->GetMgr(id)) : nullptr;
}

/// Implemented by the language manager. The pointer that GetStringById returns may be freed by another
/// thread's load before its caller has copied the text; this copies under the manager's lock.
class ILanguageStringCopier {
public:
    virtual ~ILanguageStringCopier() = default;

    virtual std::wstring CopyStringById(int id) = 0;
};

/// A copy of the translated text `id`, which is empty when the language lacks it.
std::wstring GetLanguageString(int id, const wchar_t* withoutLanguageMgr = L"<no language>");
