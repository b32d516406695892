/*
 * Creates real windows and menus, has CONFIGLIB translate them from a small loaded language, and
 * reads the texts back from the system. The Translation fixture loads dialogs 7 and 8, which also
 * serve the menu tests as main and override resource. A text such as {1} in a control or menu item
 * is the placeholder that the calls replace. Several tests compare the captured log as well,
 * because a window or an item that refuses its text is reported there while the call still returns
 * S_OK.
 */
#include "runtime/Handles.h"
#include "support/LanguageFixture.h"
#include "support/Process.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <future>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using UniqueWindow = Unique<HWND, DestroyWindow>;
using UniqueMenu = Unique<HMENU, DestroyMenu>;

// The class #32770 is the system's own dialog class. The popup has no parent and is never shown,
// and destroying it at the end of the owner's scope destroys its controls too.
UniqueWindow MakeDialog(const wchar_t* caption = L"untranslated")
{
    return UniqueWindow(
        CreateWindowW(L"#32770", caption, WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr));
}

// The handle is only borrowed: the control goes when its parent is destroyed.
HWND AddControl(HWND parent, const wchar_t* text, const wchar_t* className = L"Edit")
{
    return CreateWindowW(className, text, WS_CHILD, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
}

// Registering a class name that exists already fails, which is ignored here, so a name keeps the
// procedure of its first use. That lets a loop add many controls of one class, but each class name
// must stay with one procedure.
HWND AddCustomControl(HWND parent, const wchar_t* text, const wchar_t* className, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return AddControl(parent, text, className);
}

// Reads up to 299 characters, enough for the longest text used here, {4} with its tail of 150
// dots.
std::wstring TextOf(HWND window)
{
    wchar_t text[300]{};
    GetWindowTextW(window, text, 300);
    return text;
}

// Each item gets the ID 40 and a check mark, so that a test can tell whether both outlive a change
// of text.
UniqueMenu MakeMenu(std::initializer_list<const wchar_t*> items)
{
    UniqueMenu menu(CreatePopupMenu());
    for (const wchar_t* item : items) {
        AppendMenuW(menu.Get(), MF_STRING | MF_CHECKED, 40, item);
    }
    return menu;
}

// Detach gives up ownership because the parent menu destroys its submenus along with itself. An
// owner kept here would destroy the submenu a second time.
HMENU AddSubmenu(HMENU parent, const wchar_t* text, std::initializer_list<const wchar_t*> items)
{
    HMENU submenu = MakeMenu(items).Detach();
    AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
    return submenu;
}

// Goes by position, since the items share an ID. A separator comes back as an empty text.
std::vector<std::wstring> ItemsOf(HMENU menu)
{
    std::vector<std::wstring> items;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        wchar_t text[100]{};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 100, MF_BYPOSITION);
        items.emplace_back(text);
    }
    return items;
}

class Translation : public LanguageFixture {
protected:
    Translation()
    {
        // The name replaces %APP_NAME%, so the caption of dialog 7 reads "About Sample". Dialog 8
        // has an empty caption and only a text 2, which makes it useful as a partial override.
        language->SetAppName(L"Sample", L"");
        Load("<dialog id='7' caption='About %APP_NAME%'><res id='1' text='One'/><res id='2' text='Two'/>"
             "<res id='3' text=''/></dialog><dialog id='8' caption=''><res id='2' text='Other'/></dialog>");
    }
};

TEST_F(Translation, NumberedControlsAndTheCaptionGetTheirTexts)
{
    const std::wstring tail(150, L'.');
    // A number followed by more text counts even without its closing brace, as in {2 with the
    // dots, but {1 alone stays. Text 3 exists and is empty, so it clears the control, while 4 has
    // no entry and leaves its control as it was. {0} stays too, although in a menu it stands for
    // the caption.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"{1}", L"One"}, {L"{2" + tail, L"Two"}, {L"{3}", L""},  {L"{4}" + tail, L"{4}" + tail},
        {L"{0}", L"{0}"}, {L"{x}", L"{x}"},       {L"{1", L"{1"}, {L"", L""},
    };
    for (const auto& [before, after] : cases) {
        const UniqueWindow dialog = MakeDialog();
        // The control sits in a panel rather than directly in the dialog, so the translation has
        // to reach nested windows.
        HWND control = AddControl(AddControl(dialog.Get(), L"panel", L"Static"), before.c_str());

        EXPECT_EQ(CONFIGLIB::TranslateDialog(7, dialog.Get()), S_OK);

        EXPECT_EQ(TextOf(control), after);
        EXPECT_EQ(TextOf(dialog.Get()), L"About Sample");
    }
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(Translation, ComboBoxesAndACaptionWithoutATextStay)
{
    const UniqueWindow dialog = MakeDialog();
    // The class name only starts with COMBOBOX. DefWindowProcW would accept a new text, so an
    // unchanged one shows that none was set, and the child inside must still be translated.
    HWND comboBox = AddCustomControl(dialog.Get(), L"{2}", L"COMBOBOXWithIcons", DefWindowProcW);
    HWND inside = AddControl(comboBox, L"{2}");

    EXPECT_EQ(CONFIGLIB::TranslateDialog(8, dialog.Get()), S_OK);

    EXPECT_EQ(TextOf(comboBox), L"{2}");
    EXPECT_EQ(TextOf(inside), L"Other");
    EXPECT_EQ(TextOf(dialog.Get()), L"untranslated");
}

TEST_F(Translation, ANullDialogLeavesOtherWindowsAlone)
{
    // EnumChildWindows takes a null parent to mean all top-level windows, so a null handle passed
    // on to it would reach this one.
    const UniqueWindow unrelated = MakeDialog(L"{1}");

    CONFIGLIB::TranslateDialog(7, nullptr);

    EXPECT_EQ(TextOf(unrelated.Get()), L"{1}");
}

// Answering FALSE to WM_SETTEXT makes SetWindowTextW fail. The text given at creation still
// arrives, because it comes with WM_NCCREATE, which goes to DefWindowProcW.
LRESULT CALLBACK RefuseTexts(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_SETTEXT ? FALSE : DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Translation, AControlThatRefusesItsTextIsLoggedAndTheRestGoOn)
{
    const UniqueWindow dialog = MakeDialog();
    AddCustomControl(dialog.Get(), L"{1}", L"Refusing", RefuseTexts);
    HWND next = AddControl(dialog.Get(), L"{2}");

    EXPECT_EQ(CONFIGLIB::TranslateDialog(7, dialog.Get()), S_OK);

    EXPECT_THAT(log.Lines(),
                ElementsAre(testing::HasSubstr(L"Text change failed on dialog item: {1} . 0x80004005")));
    EXPECT_EQ(TextOf(next), L"Two");
}

TEST_F(Translation, ADialogOfCountlessRefusingControlsLogsTheFirstTenAndHowManyMoreRefused)
{
    const UniqueWindow dialog = MakeDialog();
    for (int i = 0; i < 1000; ++i) {
        AddCustomControl(dialog.Get(), L"{1}", L"Refusing", RefuseTexts);
    }
    HWND next = AddControl(dialog.Get(), L"{2}");

    EXPECT_EQ(CONFIGLIB::TranslateDialog(7, dialog.Get()), S_OK);

    // Of the 1000 refusals 10 are logged in full, and one last line counts the other 990.
    std::vector<testing::Matcher<std::wstring>> expected(
        10, testing::HasSubstr(L"Text change failed on dialog item: {1} . 0x80004005"));
    expected.emplace_back(
        L"990 more dialog items refused their text; only the first 10 failures are logged in full.");
    EXPECT_THAT(log.Lines(), testing::ElementsAreArray(expected));
    EXPECT_EQ(TextOf(next), L"Two");
}

// The future of std::async waits for its thread when it is destroyed. Kept here, a Clear that is
// stuck fails the wait below instead of hanging the window procedure for good.
std::vector<std::future<void>> g_Clears;

// Clears the language on another thread and waits for that while the message is still being
// handled. If the translating thread held a lock that Clear needs while it sent the message, the
// wait would run out.
LRESULT CALLBACK ClearFromAnotherThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXT || message == WM_SETTEXT) {
        g_Clears.push_back(
            std::async(std::launch::async, [] { FindGlobalMgr<CLanguageMgr>(GLOBALMGR_LANGUAGE)->Clear(); }));
        EXPECT_EQ(g_Clears.back().wait_for(std::chrono::milliseconds(kPatienceMs)),
                  std::future_status::ready);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Translation, AWindowMayWaitForAThreadThatClearsTheLanguage)
{
    const UniqueWindow dialog = MakeDialog();
    HWND control = AddCustomControl(dialog.Get(), L"{1}", L"Waiting", ClearFromAnotherThread);
    // The dialog gets the same procedure, so that setting its caption is covered as well.
    SetWindowLongPtrW(dialog.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClearFromAnotherThread));

    EXPECT_EQ(CONFIGLIB::TranslateDialog(7, dialog.Get()), S_OK);

    // The three messages read the control's text, set it and set the caption. The count has to
    // come before TextOf, which sends WM_GETTEXT itself. The texts below arrive although the
    // language was cleared at the first message.
    EXPECT_EQ(g_Clears.size(), 3U);
    EXPECT_EQ(TextOf(control), L"One");
    EXPECT_EQ(TextOf(dialog.Get()), L"About Sample");
}

TEST_F(Translation, MenuItemsTakeTheOverrideFirst)
{
    const UniqueMenu menu = MakeMenu({L"{1}", L"{2}", L"{4}", L"Plain"});
    AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    // An item with a menu break keeps its {1}, unlike the plain string items.
    AppendMenuW(menu.Get(), MF_MENUBREAK, 41, L"{1}");

    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, 8, menu.Get()), S_OK);

    // Resource 8 is asked first and has only text 2, hence "Other"; text 1 falls back to resource
    // 7, and 4 is in neither.
    EXPECT_THAT(ItemsOf(menu.Get()), ElementsAre(L"One", L"Other", L"{4}", L"Plain", L"", L"{1}"));
    EXPECT_EQ(GetMenuItemID(menu.Get(), 0), 40U);
    EXPECT_EQ(GetMenuState(menu.Get(), 0, MF_BYPOSITION), UINT{MF_CHECKED});
}

TEST_F(Translation, OnlySubmenusUnderNumberedItemsAreTranslated)
{
    const UniqueMenu menu = MakeMenu({L"{0}"});
    HMENU underPlain = AddSubmenu(menu.Get(), L"File", {L"{1}"});
    HMENU underKnown = AddSubmenu(menu.Get(), L"{2}", {L"{1}"});
    // Number 4 has no text, so this item keeps its own, yet its submenu is still translated. Under
    // "File", which has no number, nothing is.
    HMENU underUnknown = AddSubmenu(underKnown, L"{4}", {L"{2}"});

    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, menu.Get()), S_OK);

    EXPECT_THAT(ItemsOf(menu.Get()), ElementsAre(L"About Sample", L"File", L"Two"));
    // Changing the item's text must leave the same submenu attached to it.
    EXPECT_EQ(GetSubMenu(menu.Get(), 2), underKnown);
    EXPECT_THAT(ItemsOf(underPlain), ElementsAre(L"{1}"));
    EXPECT_THAT(ItemsOf(underKnown), ElementsAre(L"One", L"{4}"));
    EXPECT_THAT(ItemsOf(underUnknown), ElementsAre(L"Two"));
    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, 0, nullptr), S_OK);
}

// The item keeps the handle of its destroyed submenu, which the system then refuses to set again.
void AddItemsWithDestroyedSubmenus(HMENU parent, const wchar_t* text, int count)
{
    for (int i = 0; i < count; ++i) {
        DestroyMenu(AddSubmenu(parent, text, {}));
    }
}

TEST_F(Translation, AMenuOfCountlessRefusingItemsLogsTheFirstTenAndHowManyMoreRefusedInAllItsSubmenus)
{
    // The live submenu is made first, so that no destroyed one's handle can be taken again for it.
    const UniqueMenu menu = MakeMenu({});
    HMENU submenu = AddSubmenu(menu.Get(), L"{2}", {L"{1}"});
    AddItemsWithDestroyedSubmenus(menu.Get(), L"{1}", 400);
    AddItemsWithDestroyedSubmenus(submenu, L"{2}", 600);

    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, menu.Get()), S_OK);

    // The submenu's {2} items are logged first, so the walk enters a submenu before it goes on to
    // the parent's next item. One count serves the whole tree: 600 and 400 refusals, less the 10
    // logged, leave 990.
    std::vector<testing::Matcher<std::wstring>> expected(
        10, testing::HasSubstr(L"Menu changed failed on menu item: {2} . 0x80004005"));
    expected.emplace_back(
        L"990 more menu items refused their text; only the first 10 failures are logged in full.");
    EXPECT_THAT(log.Lines(), testing::ElementsAreArray(expected));
    EXPECT_EQ(ItemsOf(menu.Get()).front(), L"Two");
    EXPECT_EQ(ItemsOf(submenu).front(), L"One");
}

TEST_F(Translation, AnUnknownResourceFailsBeforeAnythingChanges)
{
    const UniqueMenu menu = MakeMenu({L"{1}"});

    EXPECT_EQ(CONFIGLIB::TranslateDialog(9, MakeDialog().Get()), E_FAIL);
    EXPECT_EQ(CONFIGLIB::TranslateMenu(9, menu.Get()), E_FAIL);
    // Resource 7 exists, but the missing override fails the call before any item takes a text from
    // 7.
    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, 9, menu.Get()), E_FAIL);

    EXPECT_THAT(ItemsOf(menu.Get()), ElementsAre(L"{1}"));
    // Each of the three failed calls logs two lines, first the lookup that failed and then the
    // translation it belonged to.
    EXPECT_THAT(log.Lines(), ElementsAre(testing::HasSubstr(L"Looking for dialog resource map"),
                                         testing::HasSubstr(L"Translating dialog"),
                                         testing::HasSubstr(L"Looking for menu resource map"),
                                         testing::HasSubstr(L"Translating menu"),
                                         testing::HasSubstr(L"Looking for override menu resource map"),
                                         testing::HasSubstr(L"Translating menu")));
}

TEST_F(Translation, NeedsALoadedLanguage)
{
    language->Clear();
    EXPECT_EQ(CONFIGLIB::TranslateDialog(7, MakeDialog().Get()), CP_E_NO_LANGUAGE);
    EXPECT_THAT(log.Lines(), ElementsAre(testing::HasSubstr(L"Checking language mgr")));

    // Here the manager itself is gone, whereas above it was there but empty. Both give the same
    // result.
    g_GlobalMgr.Replace(nullptr);
    EXPECT_EQ(CONFIGLIB::TranslateMenu(7, MakeMenu({}).Get()), CP_E_NO_LANGUAGE);
}

} // namespace
