#include "Goals.h"
#include "core/Startup.h"
#include "runtime/Files.h"
#include "runtime/Globals.h"
#include "runtime/NamedMutex.h"
#include "runtime/Registry.h"
#include "runtime/Xml.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>

#include <shlobj.h>

namespace {

// Starts the library if need be, and gives the path of the default file that its first load stores.
std::wstring StoreDefaultFile()
{
    if (!g_GlobalMgr.Get()) {
        InitConfigLibModule(g_ModuleInstance);
    }
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    Require(CONFIGLIB::LoadMainConfiguration(&config) == S_OK, "loading");
    return config->GetPath();
}

void LoadMain(benchmark::State& state)
{
    StoreDefaultFile();
    for ([[maybe_unused]] const auto iteration : state) {
        std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
        Require(CONFIGLIB::LoadMainConfiguration(&config) == S_OK, "loading");
    }
}

void ReadAndParse(const std::wstring& path, const std::wstring& mutexName)
{
    const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    WaitForSingleObject(mutex.Get(), INFINITE);
    std::string text;
    {
        const UniqueHandle file = OpenFileHandle(path, GENERIC_READ, kShareReadWrite, OPEN_EXISTING);
        ReadUpTo(file.Get(), GetFileSize(file.Get(), nullptr), &text);
    }
    ReleaseMutex(mutex.Get());
    Require(tinyxml2::XMLDocument().Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS, "parsing");
}

void BareRead(benchmark::State& state)
{
    const std::wstring path = StoreDefaultFile();
    const std::wstring mutexName = kGlobalNamespace + CNamedMutex::MakeName(path);
    for ([[maybe_unused]] const auto iteration : state) {
        ReadAndParse(path, mutexName);
    }
}

// Adds what a load cannot do without: has the master configuration changed, is the folder there, is the file
// there, where are the user's documents, and when was the file written.
void BareCalls(benchmark::State& state)
{
    const std::wstring path = StoreDefaultFile();
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    const std::wstring mutexName = kGlobalNamespace + CNamedMutex::MakeName(path);
    for ([[maybe_unused]] const auto iteration : state) {
        UniqueKey key;
        FILETIME written{};
        OpenRegistryKey(HKEY_CURRENT_USER, L"Software\\Veltrane\\QuarrixPro\\Core", KEY_QUERY_VALUE, &key);
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &written);
        GetFileAttributesW(folder.c_str());
        GetFileAttributesW(path.c_str());
        wchar_t documents[MAX_PATH];
        SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE);
        QueryLastWriteTime(path);
        ReadAndParse(path, mutexName);
    }
}

constexpr Timed kLoad{"LoadMainConfiguration", LoadMain};

const TimeRatio kToRead(kLoad, {"mutex, read, tinyxml2 parse", BareRead}, 3);
const TimeRatio kToCalls(kLoad, {"that and the other calls it needs", BareCalls}, std::nullopt);

} // namespace
