#include "support/BuiltDll.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"
#include "support/TestRegistry.h"

#include <olectl.h>
#include <shlwapi.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <set>

using testing::IsEmpty;

namespace {

constexpr wchar_t kTypeLibrary[] = L"{D21C0FC9-8BDD-4c69-A853-D67975E1A16A}";
constexpr wchar_t kClasses[] = LR"(Software\Classes\)";

// A line for each key, and one for each value with its text.
using Listing = std::set<std::wstring>;

void List(HKEY root, const std::wstring& base, const std::wstring& path, Listing& lines)
{
    UniqueKey key;
    if (RegOpenKeyExW(root, (base + path).c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return;
    }
    lines.insert(path);
    wchar_t name[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    for (DWORD i = 0; !RegEnumValueW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr); ++i) {
        lines.insert(path + L":" + name + L"=" + GetRegistryText(key.Get(), L"", name).value_or(L"?"));
        length = MAX_PATH;
    }
    for (DWORD i = 0; !RegEnumKeyW(key.Get(), i, name, MAX_PATH); ++i) {
        List(root, base, path + L"\\" + name, lines);
    }
}

// All of the classes that a COM server has business in.
Listing ListComKeys(HKEY root, const std::wstring& base)
{
    Listing lines;
    for (const wchar_t* section : {L"AppID", L"CLSID", L"Component Categories", L"Interface", L"TypeLib"}) {
        List(root, base, section, lines);
        lines.erase(section);
    }
    return lines;
}

Listing Difference(const Listing& a, const Listing& b)
{
    Listing lines;
    std::ranges::set_symmetric_difference(a, b, std::inserter(lines, lines.end()));
    return lines;
}

class SelfRegistration : public testing::Test {
protected:
    // regsvr32 runs outside the sandbox's registry, and so do the checks on it.
    static void LeaveSandboxRegistry() { RegOverridePredefKey(HKEY_CURRENT_USER, nullptr); }

    DWORD Regsvr32(std::vector<std::wstring> switches) const
    {
        switches.insert(switches.end(), {L"/s", m_path});
        return Process(_wgetenv(L"SystemRoot") + std::wstring(L"\\system32\\regsvr32.exe"), switches).Wait();
    }

    Listing ExpectedClassKeys() const
    {
        Listing lines;
        const auto add = [&](const std::wstring& key, const std::wstring& text) {
            lines.insert({key, key + L":=" + text});
        };
        for (const auto& [clsid, name] : {std::pair(kMenuClass, L"TobriskContextMenu class"),
                                          std::pair(kF3Class, L"TobriskSearchF3 class")}) {
            const std::wstring key = L"CLSID\\" + std::wstring(clsid);
            add(key, name);
            add(key + L"\\InprocServer32", m_path);
            lines.insert(key + L"\\InprocServer32:ThreadingModel=Apartment");
            add(key + L"\\TypeLib", kTypeLibrary);
            add(key + L"\\Version", L"1.0");
        }
        const std::wstring categories = L"CLSID\\" + std::wstring(kF3Class) + L"\\Implemented Categories";
        add(categories, L"");
        add(categories + L"\\{59fb2056-d625-48d0-a944-1a85b5ab2640}", L"");
        return lines;
    }

    // The system chooses the type library's own keys, and Wine puts them under the machine even for a user.
    void ExpectRegistered(Listing added) const
    {
        std::erase_if(added,
                      [](const std::wstring& line) { return line.starts_with(L"TypeLib\\{D21C0FC9"); });
        EXPECT_THAT(Difference(added, ExpectedClassKeys()), IsEmpty());
        const std::wstring key = L"TypeLib\\" + std::wstring(kTypeLibrary) + LR"(\1.0\409\win64)";
        EXPECT_EQ(GetRegistryText(HKEY_CLASSES_ROOT, key, nullptr), m_path);
    }

    // A portable copy, which keeps its settings beside itself.
    const std::wstring m_path = InstallBuiltDll(L"portable.dll");
};

TEST_F(SelfRegistration, ForTheMachineMakesTheClassesCreatableAndLeavesNothingBehind)
{
    LeaveSandboxRegistry();
    const Listing before = ListComKeys(HKEY_CLASSES_ROOT, L"");
    CreateKey(HKEY_CLASSES_ROOT, L"CLSID\\" + std::wstring(kMenuClass) + L"\\Stale");

    EXPECT_EQ(Regsvr32({}), 0U);
    ExpectRegistered(Difference(before, ListComKeys(HKEY_CLASSES_ROOT, L"")));
    for (const wchar_t* clsid : {kMenuClass, kF3Class}) {
        const Apartment apartment;
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(ParseClsid(clsid), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object)),
                  S_OK);
    }

    EXPECT_EQ(Regsvr32({L"/u"}), 0U);
    EXPECT_EQ(Regsvr32({L"/u"}), 0U);
    EXPECT_THAT(Difference(before, ListComKeys(HKEY_CLASSES_ROOT, L"")), IsEmpty());
}

TEST_F(SelfRegistration, ForTheUserGoesToTheUsersClassesAndLeavesNothingBehind)
{
    LeaveSandboxRegistry();
    const Listing machineBefore = ListComKeys(HKEY_CLASSES_ROOT, L"");
    const Listing before = ListComKeys(HKEY_CURRENT_USER, kClasses);

    EXPECT_EQ(Regsvr32({L"/n", L"/i:user"}), 0U);
    ExpectRegistered(Difference(before, ListComKeys(HKEY_CURRENT_USER, kClasses)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClasses + (L"CLSID\\" + std::wstring(kMenuClass))));

    EXPECT_EQ(Regsvr32({L"/u", L"/n", L"/i:user"}), 0U);
    EXPECT_EQ(Regsvr32({L"/u", L"/n", L"/i:user"}), 0U);
    EXPECT_THAT(Difference(before, ListComKeys(HKEY_CURRENT_USER, kClasses)), IsEmpty());
    EXPECT_THAT(Difference(machineBefore, ListComKeys(HKEY_CLASSES_ROOT, L"")), IsEmpty());
}

TEST_F(SelfRegistration, IsPerUserForTheWholeWordInAnyCaseAndFromThenOn)
{
    RedirectRegistry(HKEY_CLASSES_ROOT);
    RedirectRegistry(HKEY_LOCAL_MACHINE);
    const std::wstring key = L"CLSID\\" + std::wstring(kMenuClass);
    const UniqueModule library(LoadLibraryW(m_path.c_str()));

    for (const wchar_t* commandLine : std::initializer_list<const wchar_t*>{nullptr, L"", L"users"}) {
        EXPECT_EQ(ENTRY_POINT(library.Get(), DllInstall)(TRUE, commandLine), S_OK);
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClasses + key));
    EXPECT_EQ(ENTRY_POINT(library.Get(), DllInstall)(TRUE, L"USER"), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kClasses + key));

    EXPECT_EQ(ENTRY_POINT(library.Get(), DllUnregisterServer)(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClasses + key));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kClasses + key));
}

TEST_F(SelfRegistration, ThatFailsHalfWayIsUndoneByInstall)
{
    RedirectRegistry(HKEY_CLASSES_ROOT);
    RedirectRegistry(HKEY_LOCAL_MACHINE);
    const ReadOnlyKey obstacle(HKEY_LOCAL_MACHINE, kClasses + (L"CLSID\\" + std::wstring(kF3Class)));
    const UniqueModule library(LoadLibraryW(m_path.c_str()));
    const LCID locale = MAKELCID(MAKELANGID(LANG_TURKISH, SUBLANG_DEFAULT), SORT_DEFAULT);
    SetThreadLocale(locale);

    EXPECT_EQ(ENTRY_POINT(library.Get(), DllInstall)(TRUE, L""), E_ACCESSDENIED);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClasses + (L"CLSID\\" + std::wstring(kMenuClass))));
    EXPECT_EQ(GetThreadLocale(), locale);
}

} // namespace
