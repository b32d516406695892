#pragma once

#include "core/Startup.h"
#include "runtime/Globals.h"
#include "support/Installation.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>

#include <memory>
#include <string>

using Config = std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>;

/// Starts the linked library as the paid edition in the sandbox's folder "app". Nothing is loaded yet.
inline void StartLibrary(const std::wstring& libraryName = L"fennick.dll")
{
    InstallInSandbox(libraryName);
    InitConfigLibModule(g_ModuleInstance);
}

/// A path in that edition's application-data folder.
inline std::wstring InProfile(const std::wstring& tail)
{
    return InSandbox(L"appdata\\Veltrane\\QuarrixPro" + tail);
}

/// The text of a configuration with one section.
inline std::string ConfigText(const std::string& section, const std::string& items)
{
    return R"(<cfg ver="2"><section name=")" + section + R"(">)" + items + "</section></cfg>";
}
