// The hook procedure is called directly here; the tests of the built DLL press real keys.

#include "shell/KeyboardHook.h"

#include "explorer-host/FolderWindow.h"
#include "shell/ExtensionFixture.h"
#include "shell/QXProSearchF3.h"
#include "support/Process.h"
#include "support/Sandbox.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using PlainSite = ScopedObject<IUnknown>;

class KeyboardHook : public ExtensionTest {
protected:
    static ComPtr<IObjectWithSite> Attach(IUnknown* site)
    {
        auto helper = Create<CQXProSearchF3, IObjectWithSite>();
        EXPECT_EQ(helper->SetSite(site), S_OK);
        return helper;
    }

    static IUnknown* HookedSite()
    {
        const auto data = g_KeyboardHook.GetHookData();
        return data ? data->site.Get() : nullptr;
    }

    static HHOOK InstalledHook() { return g_KeyboardHook.GetHookData()->hook; }
    static bool WasRemoved(HHOOK hook) { return hook && !UnhookWindowsHookEx(hook); }

    static LRESULT SendF3(int code = HC_ACTION) { return CKeyboardHook::KeyboardProc(code, VK_F3, 1); }
};

TEST_F(KeyboardHook, LastsAsLongAsTheSiteIsHeld)
{
    PlainSite site;
    auto helper = Attach(&site);
    ComPtr<IUnknown> held;
    EXPECT_EQ(helper->GetSite(IID_PPV_ARGS(&held)), S_OK);
    EXPECT_EQ(held.Get(), &site);

    HHOOK hook = InstalledHook();
    EXPECT_EQ(helper->SetSite(nullptr), S_OK);
    EXPECT_TRUE(WasRemoved(hook));
    EXPECT_EQ(helper->GetSite(IID_PPV_ARGS(held.ReleaseAndGetAddressOf())), E_FAIL);

    helper->SetSite(&site);
    hook = InstalledHook();
    helper.Reset();
    EXPECT_TRUE(WasRemoved(hook));
    EXPECT_EQ(site.References(), 0U);
}

TEST_F(KeyboardHook, BelongsToTheThreadsLatestSite)
{
    PlainSite first;
    PlainSite second;
    auto firstHelper = Attach(&first);
    HHOOK firstHook = InstalledHook();
    auto secondHelper = Attach(&second);
    EXPECT_TRUE(WasRemoved(firstHook));

    firstHelper.Reset();
    EXPECT_EQ(HookedSite(), &second);
    secondHelper.Reset();
    EXPECT_EQ(HookedSite(), nullptr);
}

TEST_F(KeyboardHook, LeavesAThreadWhenAnotherGivesTheObjectANewSite)
{
    PlainSite first;
    PlainSite second;
    const auto helper = Attach(&first);
    HHOOK hook = InstalledHook();
    OnThreads(1, [&](int) { helper->SetSite(&second); });
    EXPECT_TRUE(WasRemoved(hook));
    EXPECT_EQ(first.References(), 0U);
}

TEST_F(KeyboardHook, ReleasesNoSiteUnderItsLock)
{
    struct : PlainSite {
        STDMETHODIMP_(ULONG) Release() override
        {
            // This would wait for ever, were the lock held.
            OnThreads(1, [](int) { g_KeyboardHook.GetHookData(); });
            return PlainSite::Release();
        }
    } site;
    g_KeyboardHook.AddHook(&site);
    g_KeyboardHook.AddHook(&site);
    g_KeyboardHook.RemoveHook(&site);
    EXPECT_EQ(site.References(), 0U);
}

TEST_F(KeyboardHook, IsRemovedWithTheTableWithoutACallToTheSite)
{
    PlainSite site;
    HHOOK hook = nullptr;
    {
        CKeyboardHook table;
        table.AddHook(&site);
        hook = table.GetHookData()->hook;
    }
    EXPECT_TRUE(WasRemoved(hook));
    EXPECT_EQ(site.References(), 1U);
}

TEST_F(KeyboardHook, PassesTheKeyOnWhenItHasNoFolderOrMustNotLook)
{
    PlainSite site;
    const auto helper = Attach(&site);
    EXPECT_EQ(SendF3(), 0);
    EXPECT_EQ(m_log.Count(L"Getting service provider ifc"), 1);

    FolderWindow window(InSandbox());
    helper->SetSite(&window);
    EXPECT_EQ(SendF3(-1), 0);
    helper->SetSite(nullptr);
    EXPECT_EQ(SendF3(), 0);
    EXPECT_THAT(m_application.TakeParameters(), IsEmpty());
}

TEST_F(KeyboardHook, SearchesNothingInAFolderWithoutAPath)
{
    FolderWindow recycleBin(L"::{645FF040-5081-101B-9F08-00AA002F954E}");
    const auto helper = Attach(&recycleBin);
    EXPECT_EQ(SendF3(), 1);
    EXPECT_THAT(m_application.TakeParameters(), ElementsAre(L""));
}

TEST_F(KeyboardHook, SurvivesASecondKeyAndTheWindowsClosingWhileALaunchFails)
{
    RemoveApplicationOnceFound();
    FolderWindow window(InSandbox());
    auto helper = Attach(&window);
    HHOOK hook = InstalledHook();

    WithShellErrorBox([] { EXPECT_EQ(SendF3(), 1); },
                      [&] {
                          EXPECT_EQ(SendF3(), 1);
                          helper.Reset();
                          EXPECT_TRUE(WasRemoved(hook));
                          EXPECT_TRUE(g_ShellExtModule.IsLocked());
                      });
    EXPECT_EQ(m_log.Count(L"Starting application"), 1);
    EXPECT_FALSE(g_ShellExtModule.IsLocked());
    EXPECT_EQ(window.References(), 0U);
}

} // namespace
