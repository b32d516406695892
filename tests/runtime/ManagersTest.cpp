#include "runtime/GlobalMgr.h"
#include "runtime/Globals.h"
#include "runtime/LogMgr.h"
#include "runtime/LogTracker.h"
#include "runtime/ThreadMgr.h"
#include "support/CapturedLog.h"
#include "support/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(Managers, TheRegistryHasTwentySlots)
{
    CGlobalMgr registry;
    const auto manager = std::make_shared<CThreadMgr>();
    for (const int id : {-1, 0, 19, 20}) {
        registry.SetMgr(id, manager);
        EXPECT_EQ(registry.GetMgr(id) != nullptr, id == 0 || id == 19) << id;
    }
    registry.ReleaseAll();
    EXPECT_EQ(manager.use_count(), 1);
}

TEST(Managers, EachThreadHasItsOwnContextUntilItIsGivenAnothers)
{
    CThreadMgr threads;
    int value = 0;
    threads.SetThreadValue(5, &value);
    ThreadContext* const context = threads.GetThreadContext();

    OnThreads(1, [&](int) {
        EXPECT_EQ(threads.GetThreadValue(5), nullptr);
        threads.ReleaseThreadContext();
        threads.SetThreadContext(context);
        EXPECT_EQ(threads.GetThreadValue(5), &value);
    });

    threads.DetachThreadContext();
    EXPECT_EQ(threads.GetThreadValue(5), nullptr);
    EXPECT_EQ(threads.GetContextValue(context, 5), &value);
}

TEST(Managers, TemporaryLogsNestPerThread)
{
    EXPECT_EQ(GetCurrentLog(), nullptr);
    const CapturedLog captured;
    const auto logs = GetLogMgr();
    const std::shared_ptr<IQXLog> first = std::make_shared<CLogTracker>(0, nullptr);
    const std::shared_ptr<IQXLog> second = std::make_shared<CLogTracker>(0, nullptr);

    logs->PopTempLog(false);
    logs->PushTempLog(first);
    logs->PushTempLog(second);
    EXPECT_EQ(GetCurrentLog(), second);
    OnThreads(1, [&](int) { EXPECT_EQ(GetCurrentLog(), logs->GetDefaultLog()); });

    logs->PopTempLog(false);
    EXPECT_EQ(GetCurrentLog(), first);
    logs->PushTempLog(second);
    logs->PopTempLog(true);
    EXPECT_EQ(GetCurrentLog(), logs->GetDefaultLog());
    EXPECT_EQ(first.use_count() + second.use_count(), 2);
}

TEST(Managers, AReplacedLogManagerLeavesNoDanglingLogBehind)
{
    const CapturedLog captured;
    GetLogMgr()->PushTempLog(std::make_shared<CLogTracker>(0, nullptr));
    g_GlobalMgr.Get()->SetMgr(GLOBALMGR_LOG, std::make_shared<CLogMgr>());
    OnThreads(1, [](int) { GetLogMgr()->PushTempLog(std::make_shared<CLogTracker>(0, nullptr)); });
    EXPECT_EQ(GetCurrentLog(), nullptr);
}

} // namespace
