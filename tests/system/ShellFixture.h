#pragma once

#include "support/BuiltDll.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"

#include <gmock/gmock.h>

/// The built DLL, installed with the stand-in application and a language file, and loaded.
class BuiltShellTest : public testing::Test {
protected:
    static constexpr wchar_t kComputerText[] = L"Mein Rechner";

    ComPtr<IContextMenu> CreateMenuHandler() const
    {
        return CreateFromLibrary<IContextMenu>(m_library.Get(), kMenuClass);
    }

    ComPtr<IObjectWithSite> CreateBrowserHelper() const
    {
        return CreateFromLibrary<IObjectWithSite>(m_library.Get(), kF3Class);
    }

    const Apartment m_apartment;
    const StandIn m_application;
    const std::wstring m_languageFile =
        WriteBytes(InSandbox(LR"(app\config\lang-en.xml)"),
                   R"(<translation><string id="2"><res id="5" text="Mein Rechner"/></string></translation>)");
    UniqueModule m_library{LoadLibraryW(InstallBuiltDll().c_str())};
};
