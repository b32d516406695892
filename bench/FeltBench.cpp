// What a person waits for, on the optimised DLL installed beside a stand-in for the application. A first time
// in a process is timed in a new process of its own.

#include "Goals.h"
#include "stand-in/Launches.h"
#include "support/BuiltDll.h"
#include "support/DataBlocks.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"

#include <fennick/ConfigLib.h>

#include <charconv>
#include <filesystem>
#include <functional>

namespace {

constexpr wchar_t kInstalled[] = L"felt\\fennick.dll";
constexpr wchar_t kMeasured[] = L"felt\\milliseconds.txt";

// Done by the first process; the others find it there.
std::wstring Installed()
{
    static const std::wstring path = [] {
        std::wstring installed = InSandbox(kInstalled);
        if (!Exists(installed)) {
            const StandIn application(L"felt\\Tobrisk.exe");
            CopyFileTo(BuiltFile(LR"(..\..\dist\bin\fennick.dll)"), installed);
        }
        return installed;
    }();
    return path;
}

void LoadInstalled()
{
    Require(LoadLibraryW(Installed().c_str()) != nullptr, "loading the DLL");
}

// A new process times its first call, and leaves the figure in the sandbox.
const ChildRole kFirstCall(L"felt", [](const std::wstring& what) {
    double milliseconds = 0;
    if (what == L"load") {
        milliseconds = MillisecondsOf(LoadInstalled);
    } else {
        milliseconds = MillisecondsOf([] {
            LoadInstalled();
            std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
            const auto load = reinterpret_cast<decltype(&CONFIGLIB::LoadMainConfiguration)>(
                FindExport("LoadMainConfiguration", GetModuleHandleW(Installed().c_str())));
            Require(SUCCEEDED(load(&config)), "loading the main configuration");
        });
    }
    WriteBytes(InSandbox(kMeasured), std::to_string(milliseconds));
});

double TimeFirstCall(const wchar_t* what)
{
    Require(kFirstCall.Start(what).Wait() == 0, "timing a first call");
    const std::string text = ReadBytes(InSandbox(kMeasured));
    double milliseconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    return milliseconds;
}

double FirstLoad()
{
    // The first process of all sets the profile up.
    static const double setUp = TimeFirstCall(L"load");
    static_cast<void>(setUp);
    return TimeFirstCall(L"load");
}

double FirstLoadOnAnEmptyProfile()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltrane");
    std::filesystem::remove_all(InSandbox(L"appdata\\Veltrane"));
    return TimeFirstCall(L"configuration");
}

// The process's own copy, kept loaded as Explorer keeps it.
HMODULE Loaded()
{
    static const HMODULE library = [] {
        LoadInstalled();
        return GetModuleHandleW(Installed().c_str());
    }();
    return library;
}

template <int Count>
BlockDataObject& Selection()
{
    static BlockDataObject selection = [] {
        std::vector<std::wstring> names;
        names.reserve(Count);
        for (int i = 0; i < Count; ++i) {
            names.push_back(
                WriteBytes(InSandbox(L"felt\\files\\report " + std::to_wstring(i) + L".txt"), "text"));
        }
        return BlockDataObject(CF_HDROP, MakeDropBlock(names));
    }();
    return selection;
}

template <int Count>
double RightClick()
{
    const Apartment apartment;
    const HMODULE library = Loaded();
    BlockDataObject& selection = Selection<Count>();
    return MillisecondsOf([&] {
        const auto handler = CreateFromLibrary<IContextMenu>(library, kMenuClass);
        Check(InitializeHandler(handler.Get(), nullptr, &selection), "handing over the selection");
        PopupMenu().Fill(handler.Get());
    });
}

double ChooseTheItem()
{
    const Apartment apartment;
    const auto handler = CreateFromLibrary<IContextMenu>(Loaded(), kMenuClass);
    Check(InitializeHandler(handler.Get(), nullptr, &Selection<10>()), "handing over the selection");
    const PopupMenu menu;
    menu.Fill(handler.Get());
    const double milliseconds = MillisecondsOf([&] { menu.Choose(handler.Get(), 0); });
    TakeLaunches(InSandbox(L"felt\\Tobrisk.exe"));
    return milliseconds;
}

const Moment kFirstLoad("the first load into a process, with a profile", FirstLoad);
const Moment kRightClick10("a right-click on 10 files", RightClick<10>);
const Moment kRightClick10000("a right-click on 10,000 files", RightClick<10000>);
const Moment kChoose("choosing the item on 10 files", ChooseTheItem);
const Moment kFirstConfiguration("load and LoadMainConfiguration, empty profile", FirstLoadOnAnEmptyProfile);

} // namespace
