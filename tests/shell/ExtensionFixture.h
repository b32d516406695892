#pragma once

#include "shell/com/Object.h"
#include "support/CapturedLog.h"
#include "support/Installation.h"
#include "support/ShellHost.h"

#include <fennick/Identity.h>

#include <gmock/gmock.h>

/// The linked library code, installed as the free edition and called on a thread like Explorer's.
class ExtensionTest : public testing::Test {
protected:
    template <typename Class, typename Interface>
    static ComPtr<Interface> Create()
    {
        ComPtr<Interface> object;
        Check(CreateComObject<Class>(nullptr, IID_PPV_ARGS(&object)), "creating an object");
        return object;
    }

    /// From here on a launch ends in the shell's error box.
    void RemoveApplicationOnceFound() const
    {
        ASSERT_TRUE(CONFIGLIB::IsTobrisk());
        ASSERT_TRUE(DeleteFileW(m_application.Path().c_str()));
    }

    const Apartment m_apartment;
    const std::wstring m_installation = InstallInSandbox();
    const StandIn m_application;
    CapturedLog m_log;
};
