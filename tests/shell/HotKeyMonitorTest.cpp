#include "runtime/AppIdentity.h"
#include "shell/RegistrarFixture.h"
#include "stand-in/MonitorEvents.h"
#include "support/Process.h"
#include "support/Sandbox.h"

using testing::IsEmpty;
using testing::SizeIs;

namespace {

constexpr wchar_t kRunValue[] = L"QuarrixProHotKey";

UniqueHandle OpenMonitorEvent(const wchar_t* name)
{
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name));
}

bool IsSet(const UniqueHandle& event, DWORD timeoutMs = 0)
{
    return WaitForSingleObject(event.Get(), timeoutMs) == WAIT_OBJECT_0;
}

class HotKeyMonitor : public RegistrarTest {
protected:
    HotKeyMonitor() { g_AppPath = InSandbox(L"my suite"); }

    bool IsRegistered() const
    {
        VARIANT_BOOL registered = 7;
        EXPECT_EQ(m_registrar->IsHotKeyWatcherRegistered(&registered), S_OK);
        return registered == VARIANT_TRUE;
    }

    const StandIn m_monitor{L"my suite\\Vorlane.exe"};
    const UniqueHandle m_running = OpenMonitorEvent(kMonitorRunningEvent);
    const UniqueHandle m_quit = OpenMonitorEvent(kMonitorQuitEvent);
};

TEST_F(HotKeyMonitor, IsStartedOnceAndAskedToQuit)
{
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), S_OK);
    ASSERT_TRUE(IsSet(m_running, kPatienceMs));
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(IsRegistered());

    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_FALSE), S_OK);
    EXPECT_THAT(m_monitor.TakeParameters(), SizeIs(1));
    EXPECT_FALSE(IsRegistered());

    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(IsSet(m_quit));
}

TEST_F(HotKeyMonitor, IsEnteredInQuotesWhenItsPathHoldsABlankAndFoundEitherWay)
{
    SetEvent(m_running.Get());
    for (const auto& [folder, written, otherForm] :
         {std::tuple(LR"(C:\My Suite)", LR"("C:\My Suite\Vorlane.exe")", LR"(C:\My Suite\Vorlane.exe)"),
          std::tuple(LR"(C:\Suite)", LR"(C:\Suite\Vorlane.exe)", LR"("C:\Suite\Vorlane.exe")")}) {
        g_AppPath = folder;
        EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), S_OK);
        EXPECT_EQ(UserText(kRunKey, kRunValue), written);
        EXPECT_TRUE(IsRegistered());
        SetRegistryText(HKEY_CURRENT_USER, kRunKey, kRunValue, otherForm);
        EXPECT_TRUE(IsRegistered());
    }
    EXPECT_THAT(m_log.Lines(), IsEmpty());

    SetRegistryText(HKEY_CURRENT_USER, kRunKey, kRunValue, LR"(D:\Suite\Vorlane.exe)");
    EXPECT_FALSE(IsRegistered());
}

TEST_F(HotKeyMonitor, ThatCannotBeStartedIsAFailure)
{
    DeleteFileW(m_monitor.Path().c_str());
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m_log.Count(L"Starting hot-key monitor"), 1);
}

TEST_F(HotKeyMonitor, IsAskedToQuitEvenWhenItsEntryStays)
{
    SetEvent(m_running.Get());
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), S_OK);
    const ReadOnlyKey run(HKEY_CURRENT_USER, kRunKey);
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_FALSE), CP_E_REGISTRATION);
    EXPECT_TRUE(IsSet(m_quit));
}

TEST_F(HotKeyMonitor, IsLeftAloneWhenOneOfItsEventsCannotBeHad)
{
    const UniqueHandle squatter(CreateMutexW(nullptr, FALSE, kMonitorStoppedEvent));
    EXPECT_EQ(m_registrar->SetHotKeyWatcher(VARIANT_TRUE), CP_E_OPEN);
    EXPECT_FALSE(IsRegistered());
    EXPECT_THAT(m_monitor.TakeParameters(), IsEmpty());
}

} // namespace
