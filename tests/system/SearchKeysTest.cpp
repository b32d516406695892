#include "explorer-host/FolderWindow.h"
#include "support/Process.h"
#include "system/ShellFixture.h"

#include <mutex>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class SearchKeys : public BuiltShellTest {
protected:
    ComPtr<IObjectWithSite> Attach(FolderWindow& window) const
    {
        ComPtr<IObjectWithSite> helper = CreateBrowserHelper();
        EXPECT_EQ(helper->SetSite(&window), S_OK);
        return helper;
    }

    const std::wstring m_folder = MakeFolder(InSandbox(L"caf\u00e9 \u65e5\u672c"));
};

TEST_F(SearchKeys, LaunchOnceAndAreSwallowed)
{
    FolderWindow window(m_folder);
    const auto helper = Attach(window);
    const std::initializer_list<BYTE> chords[] = {
        {VK_F3}, {VK_CONTROL, 'F'}, {VK_SHIFT, VK_F3}, {VK_CONTROL, VK_SHIFT, 'F'}};
    for (const auto& keys : chords) {
        EXPECT_EQ(window.Press(keys), 0);
        EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(m_folder)));
    }

    // The repeats of a held key pass.
    EXPECT_EQ(window.Press({VK_F3}, 3), 2);
    EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(m_folder)));
}

TEST_F(SearchKeys, LeaveOtherKeysAndFormerSitesAlone)
{
    FolderWindow window(m_folder);
    const auto helper = Attach(window);
    const std::initializer_list<BYTE> chords[] = {{'F'}, {VK_F4}, {VK_SHIFT, 'F'}, {VK_CONTROL, 'G'}};
    for (const auto& keys : chords) {
        EXPECT_EQ(window.Press(keys), 1);
    }
    helper->SetSite(nullptr);
    EXPECT_EQ(window.Press({VK_F3}), 1);
    EXPECT_THAT(m_application.TakeParameters(), IsEmpty());
}

TEST_F(SearchKeys, HideOnlyThemselvesFromEarlierHooks)
{
    static std::vector<WPARAM> seen;
    const HOOKPROC record = [](int code, WPARAM key, LPARAM flags) -> LRESULT {
        if (code == HC_ACTION && !(HIWORD(flags) & KF_UP)) {
            seen.push_back(key);
        }
        return 0;
    };
    const Unique<HHOOK, UnhookWindowsHookEx> earlier(
        SetWindowsHookExW(WH_KEYBOARD, record, nullptr, GetCurrentThreadId()));
    FolderWindow window(m_folder);
    const auto helper = Attach(window);

    window.Press({VK_F3});
    window.Press({VK_F4});
    EXPECT_THAT(seen, ElementsAre(VK_F4));
    EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(m_folder)));
}

TEST_F(SearchKeys, QuoteAFolderWhoseNameHoldsASemicolonAsTheMenuDoes)
{
    const std::wstring folder = MakeFolder(InSandbox(L"one; two"));
    FolderWindow window(folder);
    const auto helper = Attach(window);
    EXPECT_EQ(window.Press({VK_F3}), 0);
    EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(LR"(\")" + folder + LR"(\")")));
}

TEST_F(SearchKeys, NameTheComputerInTheUsersLanguage)
{
    FolderWindow window(kComputerFolder);
    const auto helper = Attach(window);
    EXPECT_EQ(window.Press({VK_F3}), 0);
    EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(kComputerText)));
}

TEST_F(SearchKeys, SearchEachWindowThreadsOwnFolder)
{
    constexpr int kThreads = 4;
    Latch allHooked(kThreads);
    Latch allPressed(kThreads);
    // There is one keyboard, and one window has it.
    std::mutex keyboard;

    OnThreads(kThreads, [&](int thread) {
        const Apartment apartment;
        const std::wstring folder = MakeFolder(InSandbox(std::to_wstring(thread)));
        std::unique_lock turn(keyboard);
        FolderWindow window(folder);
        turn.unlock();

        const auto helper = Attach(window);
        allHooked.ArriveAndWait();

        turn.lock();
        EXPECT_EQ(window.Press({VK_F3}), 0);
        EXPECT_THAT(m_application.TakeParameters(), ElementsAre(FolderSwitch(folder)));
        turn.unlock();
        allPressed.ArriveAndWait();
    });
    EXPECT_EQ(ENTRY_POINT(m_library.Get(), DllCanUnloadNow)(), S_OK);
}

TEST_F(SearchKeys, AreExplorersAgainWhenTheLibraryIsUnloadedByForce)
{
    FolderWindow window(m_folder);
    Attach(window).Detach();
    m_library.Reset();
    ASSERT_EQ(GetModuleHandleW(L"fennick.dll"), nullptr);
    EXPECT_EQ(window.Press({VK_F3}), 1);
}

} // namespace
