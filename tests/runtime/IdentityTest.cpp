#include "runtime/AppIdentity.h"
#include "support/Installation.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

#include <fennick/ResultCodes.h>

#include <gtest/gtest.h>

#include <thread>

using namespace CONFIGLIB;

namespace {

constexpr wchar_t kPaidKey[] = L"Software\\Veltrane\\QuarrixPro";

std::wstring Ask(HRESULT (*getter)(std::wstring*))
{
    std::wstring text;
    EXPECT_EQ(getter(&text), S_OK);
    return text;
}

TEST(Identity, FallsBackOnThePaidEditionUntilAnExecutableTurnsUp)
{
    const std::wstring folder = InstallInSandbox();
    std::wstring name = L"unchanged";
    EXPECT_EQ(Ask(GetAppPath), folder);
    EXPECT_EQ(GetAppExeName(&name), CP_E_INVALID_DATA);
    EXPECT_EQ(name, L"unchanged");
    EXPECT_EQ(Ask(GetAppDisplayName), L"Quarrix Pro");
    EXPECT_EQ(GetAppRegistryRoot(), kPaidKey);

    WriteBytes(folder + L"\\Tobrisk.exe", "");
    EXPECT_TRUE(IsTobrisk());
    EXPECT_EQ(Ask(GetAppInternalName), L"Tobrisk");
    EXPECT_EQ(Ask(GetRegistryPolicyRoot), L"Software\\Policies\\Veltrane\\Tobrisk");
    EXPECT_FALSE(IsPortableInstall());
}

TEST(Identity, ThePaidEditionWinsAndPortabilityIsDecidedOnce)
{
    const std::wstring folder = InstallInSandbox(L"portable.dll");
    WriteBytes(folder + L"\\Tobrisk.exe", "");
    WriteBytes(folder + L"\\QuarrixPro.exe", "");
    EXPECT_EQ(Ask(GetAppExeName), L"QuarrixPro.exe");

    EXPECT_TRUE(IsPortableInstall());
    WriteBytes(folder + L"\\fennick.dll", "");
    EXPECT_TRUE(IsPortableInstall());
}

TEST(Identity, ARegistryOptionMustBeADword)
{
    SetRegistryDword(HKEY_CURRENT_USER, kPaidKey, L"number", 7);
    SetRegistryText(HKEY_CURRENT_USER, kPaidKey, L"text", L"7");
    SetRegistryBytes(HKEY_CURRENT_USER, kPaidKey, L"long", REG_DWORD, "12345");

    unsigned long value = 0;
    EXPECT_EQ(GetRegistryOption(L"number", &value), S_OK);
    EXPECT_EQ(value, 7U);
    for (const wchar_t* name : {L"text", L"long", L"missing"}) {
        value = 1;
        EXPECT_EQ(GetRegistryOption(name, &value), S_FALSE) << name;
        EXPECT_EQ(value, 0U);
    }
}

TEST(Identity, TheDefaultNameIsStoredOnlyUnderAnExistingKey)
{
    EXPECT_EQ(SetDefaultAppName(L"Name"), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kPaidKey));
    EXPECT_EQ(Ask(GetDefaultAppName), L"Quarrix");

    SetRegistryText(HKEY_CURRENT_USER, kPaidKey, L"DefaultAppName", L"%TMP%", REG_EXPAND_SZ);
    EXPECT_EQ(Ask(GetDefaultAppName), L"%TMP%");
    EXPECT_EQ(SetDefaultAppName(std::wstring(5000, L'n')), S_OK);
    EXPECT_EQ(Ask(GetDefaultAppName), std::wstring(5000, L'n'));

    SetRegistryBytes(HKEY_CURRENT_USER, kPaidKey, L"DefaultAppName", REG_SZ, "no terminator.");
    EXPECT_EQ(Ask(GetDefaultAppName), L"Quarrix");
}

TEST(Identity, AFailedWriteOfTheDefaultNameIsReturned)
{
    // Sooner or later the key is deleted between being opened and being written to.
    const std::jthread deleter([](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            CreateKey(HKEY_CURRENT_USER, kPaidKey);
            RegDeleteKeyW(HKEY_CURRENT_USER, kPaidKey);
        }
    });
    EXPECT_TRUE(
        WaitUntil([] { return SetDefaultAppName(L"Name") == HRESULT_FROM_WIN32(ERROR_KEY_DELETED); }));
}

} // namespace
