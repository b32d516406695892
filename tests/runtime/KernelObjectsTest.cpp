#include "runtime/NamedEvent.h"
#include "runtime/NamedMutex.h"
#include "support/CapturedLog.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <aclapi.h>

#include <gtest/gtest.h>

namespace {

// A name that no test running beside this one uses.
std::wstring UniqueName()
{
    return CNamedMutex::MakeName(InSandbox());
}

const ChildRole kHolder(L"holder", [](const std::wstring&) {
    std::shared_ptr<CNamedMutex> mutex;
    std::shared_ptr<CNamedEvent> holding;
    CreateNamedMutex(InSandbox(L"FILE").c_str(), &mutex);
    CreateNamedEvent(UniqueName().c_str(), &holding);
    CNamedMutexLock lock;
    ASSERT_TRUE(lock.Lock(mutex));
    SetEvent(holding->GetHandle());
    Sleep(INFINITE);
});

TEST(KernelObjects, AreSharedWithOtherProcessesAndSurviveTheirDeath)
{
    EXPECT_EQ(CNamedMutex::MakeName(LR"(C:\Data\App.log)"), L"c:*data*app.log");
    std::shared_ptr<CNamedMutex> mutex;
    std::shared_ptr<CNamedEvent> holding;
    ASSERT_EQ(CreateNamedMutex(InSandbox(L"file").c_str(), &mutex), S_OK);
    ASSERT_EQ(CreateNamedEvent(UniqueName().c_str(), &holding), S_OK);

    const Process holder = kHolder.Start();
    ASSERT_EQ(WaitForSingleObject(holding->GetHandle(), kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(holding->GetHandle(), 0), WAIT_OBJECT_0) << "an event stays signalled";
    EXPECT_EQ(WaitForSingleObject(mutex->Open(), 0), DWORD{WAIT_TIMEOUT});

    holder.Kill();
    EXPECT_TRUE(CNamedMutexLock().Lock(mutex));
}

TEST(KernelObjects, AMutexIsOpenToEveryone)
{
    std::shared_ptr<CNamedMutex> mutex;
    ASSERT_EQ(CreateNamedMutex(InSandbox().c_str(), &mutex), S_OK);

    // Without any access list given, it would have got its creator's.
    PACL list = nullptr;
    UniqueLocalMem<void> descriptor;
    ASSERT_EQ(GetSecurityInfo(mutex->Open(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &list, nullptr, descriptor.Put()),
              DWORD{ERROR_SUCCESS});
    EXPECT_EQ(list, nullptr);
}

TEST(KernelObjects, ADestroyedMutexGivesUpItsAcquisitions)
{
    std::shared_ptr<CNamedMutex> first;
    std::shared_ptr<CNamedMutex> second;
    CreateNamedMutex(InSandbox().c_str(), &first);
    CreateNamedMutex(InSandbox().c_str(), &second);
    ASSERT_TRUE(first->Acquire() && first->Acquire());
    first.reset();

    OnThreads(1, [&](int) { EXPECT_EQ(WaitForSingleObject(second->Open(), 0), WAIT_OBJECT_0); });
}

TEST(KernelObjects, ANameTakenByAnotherKindOfObjectFails)
{
    const CapturedLog log;
    std::shared_ptr<CNamedEvent> event;
    std::shared_ptr<CNamedMutex> mutex;
    ASSERT_EQ(CreateNamedEvent(UniqueName().c_str(), &event), S_OK);
    EXPECT_EQ(event->GetStatus(), L"Created");
    EXPECT_EQ(event->Create(), E_FAIL);
    EXPECT_EQ(CreateNamedMutex(UniqueName().c_str(), &mutex), E_FAIL);

    event.reset();
    ASSERT_EQ(CreateNamedMutex(UniqueName().c_str(), &mutex), S_OK);
    EXPECT_EQ(CreateNamedEvent(UniqueName().c_str(), &event), CP_E_OPEN);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(log.Count(L"Creating event: Global\\" + UniqueName()), 1);
}

} // namespace
