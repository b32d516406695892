#include "Goals.h"
#include "runtime/Files.h"
#include "shell/KeyboardHook.h"
#include "stand-in/Launches.h"
#include "support/Allocations.h"
#include "support/BuiltDll.h"
#include "support/DataBlocks.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"

#include <fennick/ConfigLib.h>

#include <psapi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

std::string MakeSelection(int count)
{
    std::vector<std::wstring> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        names.push_back(LR"(C:\Users\Someone\Documents\Reports\report )" + std::to_wstring(10000 + i) +
                        L".txt");
    }
    return MakeDropBlock(names);
}

// All that Explorer waits for, on the built DLL: the object, the selection, the item and its bitmap.
template <int Count>
void OpenMenu(benchmark::State& state)
{
    const Apartment apartment;
    const UniqueModule library(LoadLibraryW(BuiltFile(L"fennick.dll").c_str()));
    BlockDataObject selection(CF_HDROP, MakeSelection(Count));
    for ([[maybe_unused]] const auto iteration : state) {
        const auto handler = CreateFromLibrary<IContextMenu>(library.Get(), kMenuClass);
        Check(InitializeHandler(handler.Get(), nullptr, &selection), "handing over the selection");
        PopupMenu().Fill(handler.Get());
    }
}

// Every item's list is one list of twice as many levels, and the last item lies outside the block, which is
// therefore refused once all the others have been checked.
std::string MakeSharedIdLists(UINT items)
{
    std::string lists = BytesOf(USHORT{0});
    for (UINT level = 0; level < 2 * items; ++level) {
        lists += BytesOf(USHORT{sizeof(USHORT)});
    }
    lists += BytesOf(USHORT{0});
    std::vector<UINT> offsets(items + 1, 2);
    offsets.front() = 0;
    offsets.back() = static_cast<UINT>(lists.size());
    return MakeIdListBlock(offsets, lists);
}

template <UINT Items>
void CheckSharedIdLists(benchmark::State& state)
{
    const Apartment apartment;
    const UniqueModule library(LoadLibraryW(BuiltFile(L"fennick.dll").c_str()));
    BlockDataObject selection(IdListFormat(), MakeSharedIdLists(Items));
    for ([[maybe_unused]] const auto iteration : state) {
        const auto handler = CreateFromLibrary<IContextMenu>(library.Get(), kMenuClass);
        Require(FAILED(InitializeHandler(handler.Get(), nullptr, &selection)), "refusing the selection");
    }
}

void AskForEachName(benchmark::State& state)
{
    const BlockDataObject selection(CF_HDROP, MakeSelection(10000));
    for ([[maybe_unused]] const auto iteration : state) {
        benchmark::DoNotOptimize(AskShellForNames(selection));
    }
}

double CountAllocationsOfOrdinaryKeys()
{
    ScopedObject<IUnknown> site;
    g_KeyboardHook.AddHook(&site);
    const AllocationWatch watch;
    for (WPARAM key = 'A'; key <= 'Z'; ++key) {
        CKeyboardHook::KeyboardProc(HC_ACTION, key, 1);
        CKeyboardHook::KeyboardProc(HC_ACTION, key, MAKELPARAM(1, KF_REPEAT | KF_UP));
    }
    const std::size_t count = watch.Count();
    g_KeyboardHook.RemoveHook(&site);
    return static_cast<double>(count);
}

// Choosing the item on one file, in a fresh handler each time as Explorer makes one, with a main
// configuration whose IFilter extensions are many, against the same with the default configuration.
constexpr wchar_t kMenuDll[] = L"menu\\fennick.dll";
constexpr wchar_t kMenuApplication[] = L"menu\\Tobrisk.exe";
constexpr wchar_t kPeakFile[] = L"menu\\peak.txt";

HMODULE MenuLibrary()
{
    static const HMODULE library = [] {
        if (!Exists(InSandbox(kMenuDll))) {
            const StandIn application(kMenuApplication);
            CopyFileTo(BuiltFile(L"fennick.dll"), InSandbox(kMenuDll));
        }
        const HMODULE loaded = LoadLibraryW(InSandbox(kMenuDll).c_str());
        Require(loaded != nullptr, "loading the DLL");
        return loaded;
    }();
    return library;
}

std::wstring MainFile()
{
    static const std::wstring path = [] {
        std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
        const auto load = reinterpret_cast<decltype(&CONFIGLIB::LoadMainConfiguration)>(
            FindExport("LoadMainConfiguration", MenuLibrary()));
        Require(load(&config) == S_OK, "loading the main configuration");
        return config->GetPath();
    }();
    return path;
}

// The user's choices among the IFilter interpreters, as the application stores them: a hundred of the
// extensions that ManyExtensions names, every other one switched on.
void StoreChoices(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config)
{
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList> list;
    CONFIGLIB::CreateBlankConfigInterpreterList(&list);
    wchar_t extension[16];
    for (int i = 0; i < 100; ++i) {
        std::swprintf(extension, std::size(extension), L"e%06d", i * 997);
        list->AddIFilterInterpreter(extension, i % 2 == 0);
    }
    Require(CONFIGLIB::SaveConfigInterpreterList(config, list, true) == S_OK, "storing the choices");
}

// The default main file with those choices, and with "RegFileTypes" set to what `types` makes of the room
// that the file leaves for it.
std::string WithRegFileTypes(const std::string& clean, std::wstring (*types)(std::size_t room))
{
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    CONFIGLIB::CreateBlankConfigDataMgr(&config);
    Require(SUCCEEDED(config->LoadXml(clean)), "reading the clean file");
    StoreChoices(config);
    // An item with a value takes a few characters more than an empty one.
    constexpr std::size_t kValueMarkup = 64;
    config->SetString(L"Filters", L"RegFileTypes", L"");
    const std::size_t rest = config->GetXml().size() + kValueMarkup;
    Require(rest < kMaxConfigFileSize, "making room");
    config->SetString(L"Filters", L"RegFileTypes", types(kMaxConfigFileSize - rest));
    std::string xml = config->GetXml();
    Require(xml.size() <= kMaxConfigFileSize, "keeping the file within its size limit");
    return xml;
}

std::wstring ManyExtensions(int count)
{
    std::wstring types;
    wchar_t extension[16];
    for (int i = 0; i < count; ++i) {
        std::swprintf(extension, std::size(extension), i == 0 ? L"e%06d" : L",e%06d", i);
        types += extension;
    }
    return types;
}

std::wstring HundredThousandExtensions(std::size_t /*room*/)
{
    return ManyExtensions(100'000);
}

std::wstring MillionExtensions(std::size_t /*room*/)
{
    return ManyExtensions(1'000'000);
}

// A piece that holds a separator of its own gives an interpreter of two extensions; here the first of them is
// one that a stored choice names. A text with such a character is stored in base64, which leaves room for
// 700,000 extensions after it.
std::wstring ExtensionsAfterAPairNamedByAChoice(std::size_t /*room*/)
{
    return L"e000000\x05q," + ManyExtensions(700'000);
}

// As many pairs as the file has room for in base64, each of an extension of its own and one that a stored
// choice names: "f000000\x05e000000,f000001\x05e000000,...".
std::wstring PairsSharingAChosenExtension(std::size_t room)
{
    std::wstring types;
    wchar_t extension[24];
    for (std::size_t i = 0; i < room / 4 * 3 / 17; ++i) {
        std::swprintf(extension, std::size(extension),
                      i == 0 ? L"f%06zu\x05"
                               L"e000000"
                             : L",f%06zu\x05"
                               L"e000000",
                      i);
        types += extension;
    }
    return types;
}

// As many pairs as the file has room for in base64, eleven characters each: "e000000\x05q,e000001\x05q,...".
std::wstring PairsOfExtensions(std::size_t room)
{
    std::wstring types;
    wchar_t extension[16];
    for (std::size_t i = 0; i < room / 4 * 3 / 11; ++i) {
        std::swprintf(extension, std::size(extension), i == 0 ? L"e%06zu\x05q" : L",e%06zu\x05q", i);
        types += extension;
    }
    return types;
}

// As many as the file has room for: two bytes each, but for the first.
std::wstring EmptyPieces(std::size_t room)
{
    std::wstring types(room - 1, L',');
    for (std::size_t at = 0; at < types.size(); at += 2) {
        types[at] = L'?';
    }
    return types;
}

const std::string& CleanMainFile()
{
    static const std::string clean = ReadBytes(MainFile());
    return clean;
}

BlockDataObject& OneFile()
{
    static BlockDataObject selection(CF_HDROP,
                                     MakeDropBlock({WriteBytes(InSandbox(L"menu\\files\\report.txt"), "")}));
    return selection;
}

void ChooseOnOneFile()
{
    const Apartment apartment;
    const auto handler = CreateFromLibrary<IContextMenu>(MenuLibrary(), kMenuClass);
    Check(InitializeHandler(handler.Get(), nullptr, &OneFile()), "handing over the selection");
    ChooseItem(handler.Get());
    Require(TakeLaunches(InSandbox(kMenuApplication)).size() == 1, "launching the application");
}

double SecondsToChooseOnOneFile(const std::string& mainFile)
{
    WriteBytes(MainFile(), mainFile);
    const auto start = std::chrono::steady_clock::now();
    ChooseOnOneFile();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new process chooses the item once and leaves its peak working set, in bytes, in the sandbox.
const ChildRole kChooseOnce(L"menu", [](const std::wstring& /*unused*/) {
    ChooseOnOneFile();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    Require(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) != 0, "asking for memory");
    WriteBytes(InSandbox(kPeakFile), std::to_string(counters.PeakWorkingSetSize));
});

double MegabytesToChooseInANewProcess(const std::string& mainFile)
{
    WriteBytes(MainFile(), mainFile);
    Require(kChooseOnce.Start().Wait() == 0, "choosing the item in a new process");
    const std::string text = ReadBytes(InSandbox(kPeakFile));
    double bytes = 0;
    std::from_chars(text.data(), text.data() + text.size(), bytes);
    return bytes / 1e6;
}

// The median of the differences between the long file and the clean one, each pair measured one right after
// the other.
template <std::wstring (*Types)(std::size_t), double (*Measure)(const std::string&), int Pairs>
double BeyondTheDefaultList()
{
    const std::string& clean = CleanMainFile();
    const std::string many = WithRegFileTypes(clean, Types);
    std::vector<double> differences;
    for (int pair = 0; pair < Pairs; ++pair) {
        const double cleanFigure = Measure(clean);
        differences.push_back(Measure(many) - cleanFigure);
    }
    WriteBytes(MainFile(), clean);
    std::ranges::sort(differences);
    return differences[differences.size() / 2];
}

template <std::wstring (*Types)(std::size_t)>
double SecondsBeyondTheDefaultList()
{
    return BeyondTheDefaultList<Types, SecondsToChooseOnOneFile, 5>();
}

template <std::wstring (*Types)(std::size_t)>
double MegabytesBeyondTheDefaultList()
{
    return BeyondTheDefaultList<Types, MegabytesToChooseInANewProcess, 3>();
}

constexpr double kMenuSecondsGoal = 0.5;
constexpr double kMenuMegabytesGoal = 100;
constexpr char kBeyondSeconds[] = "seconds beyond the default list";
constexpr char kBeyondMegabytes[] = "megabytes beyond the default list";

// The time and the memory that choosing the item takes beyond the default list, with "RegFileTypes" as
// `Types` makes it.
template <std::wstring (*Types)(std::size_t)>
struct MenuFigures {
    explicit MenuFigures(const char* work)
        : time(work, kBeyondSeconds, kMenuSecondsGoal, SecondsBeyondTheDefaultList<Types>),
          memory(work, kBeyondMegabytes, kMenuMegabytesGoal, MegabytesBeyondTheDefaultList<Types>)
    {}

    Figure time;
    Figure memory;
};

const MenuFigures<HundredThousandExtensions> kMenu100k("choosing the item, 100,000 IFilter extensions");
const MenuFigures<MillionExtensions> kMenu1M("choosing the item, 1,000,000 IFilter extensions");
const MenuFigures<ExtensionsAfterAPairNamedByAChoice>
    kMenuPairNamed("choosing the item, 700,000 IFilter extensions after a chosen pair");
const MenuFigures<PairsOfExtensions>
    kMenuPairs("choosing the item, largest file of IFilter pairs of extensions");
const MenuFigures<PairsSharingAChosenExtension>
    kMenuShared("choosing the item, largest file of IFilter pairs sharing a chosen extension");
const MenuFigures<EmptyPieces> kMenuEmpty("choosing the item, largest file of pieces ?");

constexpr Timed kLargeMenu{"opening the menu on 10,000 files", OpenMenu<10000>};

const TimeRatio kAgainstTheShell(kLargeMenu, {"DragQueryFileW for each of them", AskForEachName}, 1.0 / 50);
const TimeRatio kGrowth(kLargeMenu, {"the same on 1,000 files", OpenMenu<1000>}, 15);
const TimeRatio kSharedIdLists({"checking 380 KB of ID lists that share one list", CheckSharedIdLists<47500>},
                               {"the same at 93 KB", CheckSharedIdLists<11600>}, 6);
const Figure kKeys("the letter keys through the hook", "allocations", 0, CountAllocationsOfOrdinaryKeys);

} // namespace
