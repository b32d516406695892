// CQXProRegistrar: the entries that make Explorer ask the context-menu class.

#include "runtime/Errors.h"
#include "runtime/Registry.h"
#include "shell/ClassIds.h"
#include "shell/registrar/Entries.h"
#include "shell/registrar/QXProRegistrar.h"

#include <fennick/Identity.h>

namespace {

constexpr wchar_t kPaidContextMenuClsidText[] = L"{1ED0F018-76B9-4DB9-9C06-CA0F3088F04F}";

// The first answers for all of them in the status.
constexpr const wchar_t* kFolderClasses[] = {L"Directory", L"Directory\\Background", L"Folder", L"Drive"};
constexpr wchar_t kFileClass[] = L"*";

// These texts tell in an error which of the two steps failed, opening the key or setting its
// value.
constexpr WriteSteps kFolderSteps{L"Opening CM item", L"Setting CM item"};
constexpr WriteSteps kFileSteps{L"Opening File CM", L"Setting File CM"};

// Writing and checking both use this id, so an entry that holds the other one reads as not
// registered.
const wchar_t* GetContextMenuClsid()
{
    return CONFIGLIB::IsTobrisk() ? kContextMenuClsidText : kPaidContextMenuClsidText;
}

std::wstring BuildContextMenuHandlerKey(const std::wstring& className)
{
    return kClassesKey + className + L"\\shellex\\ContextMenuHandlers\\" + GetRegistrarAppName();
}

// Only the user's own part of the registry is asked, so an entry made for the whole machine does
// not count.
bool IsHandlerRegistered(const wchar_t* className)
{
    return HasDefaultValue(HKEY_CURRENT_USER, BuildContextMenuHandlerKey(className), GetContextMenuClsid());
}

// A failure to switch on is thrown, one to switch off returned.
HRESULT SetContextMenuHandlerKey(VARIANT_BOOL on, const std::wstring& key, const WriteSteps& steps)
{
    // Anything but zero is on, which includes VARIANT_TRUE, whose value is -1.
    if (!on) {
        return RemoveKeyEntry(HKEY_CURRENT_USER, key);
    }
    WriteEntry(HKEY_CURRENT_USER, key, nullptr, GetContextMenuClsid(), steps);
    return S_OK;
}

} // namespace

bool IsFolderContextMenuRegistered()
{
    return IsHandlerRegistered(kFolderClasses[0]);
}

HRESULT CQXProRegistrar::SetFolderContextMenus(VARIANT_BOOL on)
{
    return CatchAndReport([&] {
        HRESULT result = S_OK;
        for (const wchar_t* className : kFolderClasses) {
            // When switching off, a failure for the second class still lets the third and fourth
            // be removed, and the second's failure is returned. When switching on, the first
            // failure throws and leaves the loop, and the entries already written stay.
            KeepFirstFailure(
                result, SetContextMenuHandlerKey(on, BuildContextMenuHandlerKey(className), kFolderSteps));
        }
        return result;
    });
}

HRESULT CQXProRegistrar::IsFileContextMenuRegistered(VARIANT_BOOL* registered)
{
    *registered = ToVariantBool(IsHandlerRegistered(kFileClass));
    return S_OK;
}

HRESULT CQXProRegistrar::SetFileContextMenu(VARIANT_BOOL on)
{
    return CatchAndReport(
        [&] { return SetContextMenuHandlerKey(on, BuildContextMenuHandlerKey(kFileClass), kFileSteps); });
}
