#include "core/Startup.h"
#include "runtime/Globals.h"
#include "shell/RegistrarFixture.h"
#include "support/Sandbox.h"

#include <array>

using testing::ElementsAre;

namespace {

constexpr VARIANT_BOOL kOn = VARIANT_TRUE;
constexpr VARIANT_BOOL kOff = VARIANT_FALSE;

constexpr wchar_t kBrowserKey[] = LR"(Software\Microsoft\Internet Explorer\Main)";
constexpr wchar_t kBrowserSwitch[] = L"Enable Browser Extensions";

std::wstring ClassKey(const std::wstring& name)
{
    return LR"(Software\Classes\)" + name;
}

std::wstring HandlerKey(const std::wstring& className, const std::wstring& edition = L"Tobrisk")
{
    return ClassKey(className + LR"(\shellex\ContextMenuHandlers\)" + edition);
}

std::wstring HelperKey(const std::wstring& clsid = kF3Class)
{
    return LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\)" + clsid;
}

class Registrar : public RegistrarTest {
protected:
    Registrar()
    {
        RedirectRegistry(HKEY_LOCAL_MACHINE);
        RedirectRegistry(HKEY_CLASSES_ROOT);
        CreateKey(HKEY_CURRENT_USER, kBrowserKey);
    }

    // File associations, folder menus, find menu, F3, file menu.
    std::array<VARIANT_BOOL, 5> Status() const
    {
        std::array<VARIANT_BOOL, 5> status{7, 7, 7, 7, 7};
        auto& [associations, folders, find, f3, files] = status;
        EXPECT_EQ(m_registrar->GetRegistrationStatus(&associations, &folders, &find, &f3), S_OK);
        EXPECT_EQ(m_registrar->IsFileContextMenuRegistered(&files), S_OK);
        return status;
    }

    void SetAll(VARIANT_BOOL on) const
    {
        EXPECT_EQ(m_registrar->SetFileAssociations(on), S_OK);
        EXPECT_EQ(m_registrar->SetFolderContextMenus(on), S_OK);
        EXPECT_EQ(m_registrar->SetFindMenu(on), S_OK);
        EXPECT_EQ(m_registrar->SetExplorerF3(on), S_OK);
        EXPECT_EQ(m_registrar->SetFileContextMenu(on), S_OK);
        EXPECT_EQ(m_registrar->SetIndexScheduler(on), S_OK);
    }

    const std::wstring m_installation = InstallInSandbox();
    const std::wstring m_program = WriteBytes(m_installation + L"\\Tobrisk.exe", "");
};

TEST_F(Registrar, WritesEveryEntryAndRemovesItAgain)
{
    const std::wstring command = L'"' + m_program + LR"(" "%1")";
    const std::wstring scheduler = L'"' + BuiltFile(L"Grisbeck.exe") + L"\" -scheduler";
    const struct {
        HKEY root;
        std::wstring key;
        const wchar_t* name;
        std::wstring text;
    } entries[] = {
        {HKEY_CURRENT_USER, HandlerKey(L"Directory"), nullptr, kMenuClass},
        {HKEY_CURRENT_USER, HandlerKey(L"Directory\\Background"), nullptr, kMenuClass},
        {HKEY_CURRENT_USER, HandlerKey(L"Folder"), nullptr, kMenuClass},
        {HKEY_CURRENT_USER, HandlerKey(L"Drive"), nullptr, kMenuClass},
        {HKEY_CURRENT_USER, HandlerKey(L"*"), nullptr, kMenuClass},
        {HKEY_CURRENT_USER, ClassKey(L".srf"), nullptr, L"Tobrisk.Criteria.Doc"},
        {HKEY_CURRENT_USER, ClassKey(L".qxsx"), nullptr, L"Tobrisk.Session.Doc"},
        {HKEY_CURRENT_USER, ClassKey(L".qxwx"), nullptr, L"Tobrisk.Workspace.Doc"},
        {HKEY_CURRENT_USER, ClassKey(LR"(Tobrisk.Criteria.Doc\shell\open\command)"), nullptr, command},
        {HKEY_CURRENT_USER, ClassKey(LR"(Tobrisk.Session.Doc\shell\open\command)"), nullptr, command},
        {HKEY_CURRENT_USER, ClassKey(LR"(Tobrisk.Workspace.Doc\shell\open\command)"), nullptr, command},
        {HKEY_CURRENT_USER, kRunKey, L"VeltraneIndexScheduler", scheduler},
        {HKEY_LOCAL_MACHINE, HelperKey(), nullptr, L"Tobrisk"},
    };

    SetAll(1);
    for (const auto& entry : entries) {
        EXPECT_EQ(GetRegistryText(entry.root, entry.key, entry.name), entry.text);
    }
    EXPECT_EQ(UserText(kBrowserKey, kBrowserSwitch), L"yes");
    EXPECT_THAT(Status(), ElementsAre(kOn, kOn, kOff, kOn, kOn));

    SetAll(kOff);
    for (const auto& entry : entries) {
        EXPECT_EQ(GetRegistryText(entry.root, entry.key, entry.name), std::nullopt);
    }
    EXPECT_EQ(UserText(kBrowserKey, kBrowserSwitch), L"yes");
    EXPECT_THAT(Status(), testing::Each(kOff));
}

TEST_F(Registrar, NamesThePaidEditionsClassesWhereThatIsInstalled)
{
    WriteBytes(m_installation + L"\\QuarrixPro.exe", "");
    SetAll(kOn);
    EXPECT_EQ(UserText(HandlerKey(L"*", L"QuarrixPro")), L"{1ED0F018-76B9-4DB9-9C06-CA0F3088F04F}");
    EXPECT_EQ(
        GetRegistryText(HKEY_LOCAL_MACHINE, HelperKey(L"{B1DB573D-2C1A-45A6-8FC5-D3CEDCF62A4A}"), nullptr),
        L"QuarrixPro");
}

TEST_F(Registrar, TakesOnlyTheExactTextForRegistered)
{
    EXPECT_THAT(Status(), testing::Each(kOff));
    EXPECT_EQ(m_log.Count(L"Looking for key ("), 6);
    EXPECT_EQ(m_log.Count(L"Looking for key (" + HandlerKey(L"*") + L": 2)"), 1);

    const struct {
        std::wstring text;
        DWORD type;
        std::wstring logged;
    } cases[] = {
        {L"{2ae9d6d8-e348-4853-b266-c78844d31b97}", REG_SZ, L""},
        {L"{2AE9D6D8", REG_SZ, L""},
        {kMenuClass + std::wstring(L" "), REG_SZ,
         L"Looking for registry data (" + HandlerKey(L"*") + L"\\default: 234)"},
        {kMenuClass, REG_EXPAND_SZ, L"Checking data is of correct type"},
    };
    for (const auto& [text, type, logged] : cases) {
        SetRegistryText(HKEY_CURRENT_USER, HandlerKey(L"*"), nullptr, text, type);
        m_log.Clear();
        VARIANT_BOOL registered = kOn;
        EXPECT_EQ(m_registrar->IsFileContextMenuRegistered(&registered), S_OK);
        EXPECT_EQ(registered, kOff);
        EXPECT_EQ(m_log.Count(logged), logged.empty() ? 0 : 1);
    }
}

TEST_F(Registrar, RespectsAnotherProgramsFileTypes)
{
    SetAll(kOn);
    SetRegistryText(HKEY_CURRENT_USER, ClassKey(LR"(Tobrisk.Workspace.Doc\shell\open\command)"), nullptr,
                    L"x");
    EXPECT_EQ(Status()[0], kOff);

    SetRegistryText(HKEY_CURRENT_USER, ClassKey(L".srf"), nullptr, L"Other.Doc");
    SetRegistryText(HKEY_CURRENT_USER, ClassKey(L".qxsx"), L"Content Type", L"text/xml");
    EXPECT_EQ(m_registrar->SetFileAssociations(kOff), S_OK);
    EXPECT_EQ(UserText(ClassKey(L".srf")), L"Other.Doc");
    EXPECT_EQ(UserText(ClassKey(L".qxsx"), L"Content Type"), L"text/xml");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ClassKey(L"Tobrisk.Criteria.Doc")));
}

TEST_F(Registrar, StopsSwitchingOnAtTheFirstEntryThatItCannotWrite)
{
    const ReadOnlyKey folders(HKEY_CURRENT_USER, HandlerKey(L"Folder"));
    EXPECT_EQ(m_registrar->SetFolderContextMenus(kOn), CP_E_REGISTRATION);
    EXPECT_EQ(m_log.Count(L"Opening CM item"), 1);
    EXPECT_EQ(UserText(HandlerKey(L"Directory")), kMenuClass);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, HandlerKey(L"Drive")));

    RegDeleteTreeW(HKEY_CURRENT_USER, kBrowserKey);
    EXPECT_EQ(m_registrar->SetExplorerF3(kOn), CP_E_REGISTRATION);
    EXPECT_EQ(m_log.Count(L"Opening explorer main"), 1);
}

TEST_F(Registrar, FailsToSwitchOffWhatStaysButRemovesTheRest)
{
    SetAll(kOn);
    const ReadOnlyKey directories(HKEY_CURRENT_USER, HandlerKey(L"Directory"));
    const ReadOnlyKey files(HKEY_CURRENT_USER, HandlerKey(L"*"));
    const ReadOnlyKey extension(HKEY_CURRENT_USER, ClassKey(L".srf"));
    const ReadOnlyKey run(HKEY_CURRENT_USER, kRunKey);
    const ReadOnlyKey helper(HKEY_LOCAL_MACHINE, HelperKey());

    EXPECT_EQ(m_registrar->SetFolderContextMenus(kOff), CP_E_REGISTRATION);
    EXPECT_EQ(m_registrar->SetFileContextMenu(kOff), CP_E_REGISTRATION);
    EXPECT_EQ(m_registrar->SetFileAssociations(kOff), CP_E_REGISTRATION);
    EXPECT_EQ(m_registrar->SetIndexScheduler(kOff), CP_E_REGISTRATION);
    EXPECT_EQ(m_registrar->SetExplorerF3(kOff), CP_E_REGISTRATION);
    EXPECT_EQ(m_log.Count(L"Removing "), 5);

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, HandlerKey(L"Drive")));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ClassKey(L"Tobrisk.Criteria.Doc")));
    EXPECT_EQ(UserText(ClassKey(L".qxwx")), std::nullopt);
}

TEST_F(Registrar, SwitchesOffWhatWasNeverOnEvenWithoutTheRightTo)
{
    SetAll(kOff);
    const ReadOnlyKey run(HKEY_CURRENT_USER, kRunKey);
    const ReadOnlyKey helpers(HKEY_LOCAL_MACHINE, HelperKey(L""));
    SetAll(kOff);
}

TEST_F(Registrar, TranslatesTheF3ClassOnceAndThenNeedsNoAdministrator)
{
    InitConfigLibModule(g_ModuleInstance);
    g_LanguageMgr.Get()->LoadXml(
        R"(<translation><string id="2"><res id="251" text="Suche"/></string></translation>)");
    const std::wstring classKey = L"CLSID\\" + std::wstring(kF3Class);
    CreateKey(HKEY_CLASSES_ROOT, classKey);
    EXPECT_EQ(m_registrar->SetExplorerF3(kOn), S_OK);
    EXPECT_EQ(GetRegistryText(HKEY_CLASSES_ROOT, classKey, nullptr), L"Suche");

    const ReadOnlyKey helper(HKEY_LOCAL_MACHINE, HelperKey());
    for (const auto& [before, after] : {std::pair(L"no", L"yes"), std::pair(L"YES", L"YES")}) {
        SetRegistryText(HKEY_CURRENT_USER, kBrowserKey, kBrowserSwitch, before);
        EXPECT_EQ(m_registrar->SetExplorerF3(kOn), S_OK);
        EXPECT_EQ(UserText(kBrowserKey, kBrowserSwitch), after);
    }
}

} // namespace
