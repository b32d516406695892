#pragma once

#include "support/CapturedLog.h"
#include "support/Installation.h"
#include "support/ShellHost.h"
#include "support/TestRegistry.h"

#include <fennick/Registrar.h>
#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

inline constexpr wchar_t kRunKey[] = LR"(Software\Microsoft\Windows\CurrentVersion\Run)";

class RegistrarTest : public testing::Test {
protected:
    RegistrarTest() { CONFIGLIB::CreateCOMRegistrar(&m_registrar); }

    static std::optional<std::wstring> UserText(const std::wstring& key, const wchar_t* name = nullptr)
    {
        return GetRegistryText(HKEY_CURRENT_USER, key, name);
    }

    std::shared_ptr<CONFIGLIB::ICOMRegistrar> m_registrar;
    CapturedLog m_log;
};
