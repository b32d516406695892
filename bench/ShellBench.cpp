#include "Goals.h"
#include "shell/KeyboardHook.h"
#include "support/Allocations.h"
#include "support/DataBlocks.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"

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

constexpr Timed kLargeMenu{"opening the menu on 10,000 files", OpenMenu<10000>};

const TimeRatio kAgainstTheShell(kLargeMenu, {"DragQueryFileW for each of them", AskForEachName}, 1.0 / 50);
const TimeRatio kGrowth(kLargeMenu, {"the same on 1,000 files", OpenMenu<1000>}, 15);
const TimeRatio kSharedIdLists({"checking 380 KB of ID lists that share one list", CheckSharedIdLists<47500>},
                               {"the same at 93 KB", CheckSharedIdLists<11600>}, 6);
const Figure kKeys("the letter keys through the hook", "allocations", 0, CountAllocationsOfOrdinaryKeys);

} // namespace
