// CLanguageMgr: translating live dialogs and menus. A call to a window may wait for the thread that owns it,
// and that thread for the manager, so each text is copied out first and the lock is never held here.

#include "language/LanguageMgr.h"
#include "language/StringPtrList.h"
#include "language/TextMarkup.h"
#include "runtime/Errors.h"
#include "runtime/FailureTally.h"

#include <cwchar>
#include <utility>
#include <vector>

namespace {

// Enough to tell a "{12}" text or a class name from any other.
constexpr int kBufferLength = 100;

// What the callback fills in. The result travels here because no exception may pass through the
// system's enumeration.
struct CollectedWindows {
    std::vector<HWND> handles;
    HRESULT result = S_OK;
};

BOOL CALLBACK ChildWindowCollector(HWND window, LPARAM context) noexcept
{
    auto& collected = *reinterpret_cast<CollectedWindows*>(context);
    collected.result = CatchAndReport([&] { collected.handles.push_back(window); });
    // FALSE stops the enumeration at the first failure, which GetDescendants then throws.
    return SUCCEEDED(collected.result);
}

std::vector<HWND> GetDescendants(HWND window)
{
    CollectedWindows collected;
    // For a null window the system would list the top-level windows of every program.
    if (window) {
        EnumChildWindows(window, ChildWindowCollector, reinterpret_cast<LPARAM>(&collected));
    }
    ThrowIfFailed(collected.result, L"Listing child windows");
    // A plain return does not move a member of a local; without std::move the vector would be
    // copied.
    return std::move(collected.handles);
}

bool IsComboBox(HWND window)
{
    constexpr std::wstring_view kPrefix = L"combobox";
    wchar_t className[kBufferLength]{};
    GetClassNameW(window, className, kBufferLength);
    // Only the first eight letters count, in either case, so "ComboBox" and "ComboBoxEx32" both
    // match. If the class name can't be read, the buffer stays empty and nothing matches.
    return _wcsnicmp(className, kPrefix.data(), kPrefix.size()) == 0;
}

} // namespace

HRESULT CLanguageMgr::TranslateDialog(int dialogId, HWND window)
{
    return CatchAndReport([&] {
        // The shared pointer keeps the entries alive if another thread loads a new language while
        // the windows are being changed.
        const auto dialog = FindResData(dialogId);
        ThrowUnless(dialog, E_FAIL, L"Looking for dialog resource map");

        CFailureTally failures(L"dialog items refused their text");
        for (HWND control : GetDescendants(window)) {
            if (!IsComboBox(control)) {
                TranslateControl(dialog->GetStrings(), control, failures);
            }
        }
        // The caption has an index of its own, so the window's present title is not looked at.
        // Without a caption the title stays.
        const auto caption = CopyString(&dialog->GetStrings(), CResData::kCaptionIndex);
        if (caption && !caption->empty()) {
            SetWindowTextW(window, caption->c_str());
        }
    });
}

void CLanguageMgr::TranslateControl(const CStringPtrList& list, HWND control, CFailureTally& failures)
{
    wchar_t oldText[kBufferLength]{};
    GetWindowTextW(control, oldText, kBufferLength);
    // "{12}" asks for entry 12. Once that is replaced by ordinary text there is no number left, so
    // a second translation leaves the control alone.
    const int number = ParseTextNumber(oldText).value_or(0);
    if (number == 0) {
        return;
    }
    const auto newText = CopyString(&list, number);
    if (newText && *newText != oldText && !SetWindowTextW(control, newText->c_str())) {
        if (failures.ReportsInFull()) {
            LogUserError(E_FAIL, std::wstring(L"Text change failed on dialog item: ") + oldText);
        }
        // One refusal does not end the dialog: it is counted, and the next control follows.
        failures.CountFailure();
    }
}

HRESULT CLanguageMgr::TranslateMenu(int menuId, int overrideMenuId, HMENU menu)
{
    return CatchAndReport([&] {
        const auto resource = FindResData(menuId);
        ThrowUnless(resource, E_FAIL, L"Looking for menu resource map");

        std::shared_ptr<CResData> overrides;
        // An id of 0 or below means no override, but a positive one that is not loaded is an
        // error.
        if (overrideMenuId > 0) {
            overrides = FindResData(overrideMenuId);
            ThrowUnless(overrides, E_FAIL, L"Looking for override menu resource map");
        }
        const CStringPtrList* overrideList = overrides ? &overrides->GetStrings() : nullptr;
        // One tally for the menu and all its submenus.
        CFailureTally failures(L"menu items refused their text");
        ThrowIfFailed(TranslateMenuItems(resource->GetStrings(), overrideList, menu, failures),
                      L"Translating menu");
    });
}

HRESULT CLanguageMgr::TranslateMenuItems(const CStringPtrList& list, const CStringPtrList* overrideList,
                                         HMENU menu, CFailureTally& failures)
{
    return CatchAndReport([&] {
        const int count = GetMenuItemCount(menu);
        // GetMenuItemCount gives -1 on failure. A plain comparison would turn that into
        // 4294967295; cmp_less keeps it negative, and the loop does not run.
        for (UINT position = 0; std::cmp_less(position, count); ++position) {
            wchar_t oldText[kBufferLength]{};
            MENUITEMINFOW item{};
            item.cbSize = sizeof(item);
            item.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
            item.dwTypeData = oldText;
            item.cch = kBufferLength;
            // MFT_STRING is 0, so this takes only items without any type flag; separators and
            // owner-drawn items fall out.
            const bool isText = GetMenuItemInfoW(menu, position, TRUE, &item) && item.fType == MFT_STRING;
            const auto number = isText ? ParseTextNumber(oldText) : std::nullopt;
            if (!number) {
                // The submenu of such an item is passed over with it.
                continue;
            }

            auto newText = CopyString(overrideList, *number);
            if (!newText) {
                newText = CopyString(&list, *number);
            }
            if (newText && *newText != oldText) {
                // The same structure goes back, so the submenu and type read above are written
                // unchanged. The item points into newText, which must outlive the call.
                item.dwTypeData = newText->data();
                item.cch = static_cast<UINT>(newText->size());
                if (!SetMenuItemInfoW(menu, position, TRUE, &item)) {
                    if (failures.ReportsInFull()) {
                        LogUserError(E_FAIL, std::wstring(L"Menu changed failed on menu item: ") + oldText);
                    }
                    failures.CountFailure();
                }
            }
            if (item.hSubMenu) {
                // A submenu that fails as a whole ends the translation, while a refused text is
                // only counted.
                ThrowIfFailed(TranslateMenuItems(list, overrideList, item.hSubMenu, failures),
                              L"Translating sub menu");
            }
        }
    });
}
