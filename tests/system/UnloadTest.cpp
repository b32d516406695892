// Explorer loads and unloads its extensions all day, so whatever one load leaves behind piles up.

#include "support/Allocations.h"
#include "support/BuiltDll.h"
#include "support/Process.h"
#include "support/Sandbox.h"
#include "support/ShellHost.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace {

// Kernel handles by value, each with the name of its type.
using KernelHandles = std::map<std::uintptr_t, std::wstring>;

struct Holdings {
    std::size_t tlsSlots;
    KernelHandles kernelHandles;
    std::size_t gdiObjects;
    std::size_t heapBytes;
};

// Wine has none of the counters that Windows keeps, so each kind is counted by looking.

std::size_t CountFreeTlsSlots()
{
    std::vector<DWORD> slots;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) {
        slots.push_back(slot);
    }
    std::ranges::for_each(slots, TlsFree);
    return slots.size();
}

KernelHandles ListKernelHandles()
{
    KernelHandles handles;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetHandleInformation(handle, &flags)) {
            alignas(PUBLIC_OBJECT_TYPE_INFORMATION) std::byte type[1024]{};
            const NTSTATUS status = NtQueryObject(handle, ObjectTypeInformation, type, sizeof(type), nullptr);
            const UNICODE_STRING& name =
                reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(type)->TypeName;
            handles[value] = status >= 0 ? std::wstring(name.Buffer, name.Length / sizeof(wchar_t)) : L"?";
        }
    }
    return handles;
}

// What the second list holds beyond the first.
std::wstring DescribeAdded(const KernelHandles& before, const KernelHandles& after)
{
    std::wstring added;
    for (const auto& [value, type] : after) {
        if (!before.contains(value)) {
            added += std::to_wstring(value) + L": " + type + L"\n";
        }
    }
    return added;
}

// A handle's low word is its place in the table; Wine takes that alone for the object there.
std::size_t CountGdiObjects()
{
    std::size_t count = 0;
    for (std::uintptr_t index = 1; index < 0x10000; ++index) {
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0 ? 1U : 0U;
    }
    return count;
}

// Not std::thread: its library makes an event the first time that one of its own locks is contended, and
// keeps it, which would count as a handle left behind.
void OnWindowsThread(const std::function<void()>& work)
{
    const UniqueHandle thread(CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            (*static_cast<const std::function<void()>*>(argument))();
            return 0;
        },
        const_cast<std::function<void()>*>(&work), 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.Get(), INFINITE), WAIT_OBJECT_0);
}

void LoadUseAndUnload(const std::wstring& path, IDataObject* selection)
{
    UniqueModule library(LoadLibraryW(path.c_str()));
    {
        const auto handler = CreateFromLibrary<IContextMenu>(library.Get(), kMenuClass);
        ASSERT_EQ(InitializeHandler(handler.Get(), nullptr, selection), S_OK);
        PopupMenu().Fill(handler.Get());
        ScopedObject<IUnknown> site;
        ASSERT_EQ(CreateFromLibrary<IObjectWithSite>(library.Get(), kF3Class)->SetSite(&site), S_OK);

        // A temporary log takes a slot of our own, and a failure on another thread the runtime's state for
        // it.
        const auto track = reinterpret_cast<decltype(&CONFIGLIB::BeginLogTracking)>(
            FindExport("BeginLogTracking", library.Get()));
        const auto deleteLogs =
            reinterpret_cast<decltype(&CONFIGLIB::DeleteOldLogs)>(FindExport("DeleteOldLogs", library.Get()));
        track(1, true);
        OnWindowsThread([&] { EXPECT_EQ(deleteLogs(L"\\"), E_INVALIDARG); });
    }
    ASSERT_EQ(ENTRY_POINT(library.Get(), DllCanUnloadNow)(), S_OK);
    library.Reset();
    ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

template <typename T>
const T* InImage(const std::string& image, std::size_t offset)
{
    return reinterpret_cast<const T*>(image.data() + offset);
}

// Where the file's symbols place the stack protector's guard in the loaded image; nothing when it has none.
std::optional<DWORD> FindStackGuard(const std::wstring& path)
{
    const std::string image = ReadBytes(path);
    const auto offset = static_cast<std::size_t>(InImage<IMAGE_DOS_HEADER>(image, 0)->e_lfanew);
    const auto* headers = InImage<IMAGE_NT_HEADERS64>(image, offset);
    const IMAGE_FILE_HEADER& file = headers->FileHeader;
    if (file.PointerToSymbolTable == 0) {
        return std::nullopt;
    }
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(headers);
    const auto* symbols = InImage<IMAGE_SYMBOL>(image, file.PointerToSymbolTable);
    const auto* names = reinterpret_cast<const char*>(symbols + file.NumberOfSymbols);
    for (DWORD i = 0; i < file.NumberOfSymbols; i += 1U + symbols[i].NumberOfAuxSymbols) {
        const IMAGE_SYMBOL& symbol = symbols[i];
        const auto* shortName = reinterpret_cast<const char*>(symbol.N.ShortName);
        const std::string_view name = symbol.N.Name.Short != 0
                                          ? std::string_view(shortName, strnlen(shortName, 8))
                                          : std::string_view(names + symbol.N.Name.Long);
        if (name == "__stack_chk_guard" && symbol.SectionNumber > 0) {
            return sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value;
        }
    }
    return std::nullopt;
}

TEST(Loading, SeedsTheStackGuardAnewAtEachLoad)
{
    const std::wstring path = InstallBuiltDll();
    const std::optional<DWORD> guard = FindStackGuard(path);
    if (!guard) {
        GTEST_SKIP() << "the DLL has no symbols";
    }
    const auto guardOfALoad = [&] {
        const UniqueModule library(LoadLibraryW(path.c_str()));
        return *reinterpret_cast<const std::uint64_t*>(reinterpret_cast<const char*>(library.Get()) + *guard);
    };
    const std::uint64_t first = guardOfALoad();
    EXPECT_NE(first, 0U);
    EXPECT_NE(guardOfALoad(), first);
}

TEST(Unloading, LeavesNothingToPileUp)
{
    constexpr std::size_t kCycles = 1500;
    const Apartment apartment;
    const std::wstring path = InstallBuiltDll();
    WriteBytes(InSandbox(LR"(app\config\lang-en.xml)"),
               R"(<translation><menu id="1"><res id="1" regex="a|b"/></menu></translation>)");
    const auto selection = SelectItems({path});
    const auto run = [&](std::size_t cycles) {
        for (std::size_t i = 0; i < cycles && !testing::Test::HasFailure(); ++i) {
            LoadUseAndUnload(path, selection.Get());
        }
        return Holdings{CountFreeTlsSlots(), ListKernelHandles(), CountGdiObjects(), CountHeapBytes()};
    };

    // The system's own libraries keep a few things from their first use.
    const Holdings before = run(10);
    const Holdings after = run(kCycles);

    EXPECT_EQ(after.tlsSlots, before.tlsSlots);
    EXPECT_EQ(after.kernelHandles.size(), before.kernelHandles.size())
        << testing::PrintToString(DescribeAdded(before.kernelHandles, after.kernelHandles));
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    // The threads library inside the compiler's runtime leaves about 1,570 bytes a load (its locks and its
    // records of threads), which nothing can reach to free.
    EXPECT_LT(after.heapBytes, before.heapBytes + kCycles * 2048);

    const Unique<HBRUSH, DeleteObject> brush(CreateSolidBrush(0));
    EXPECT_EQ(CountGdiObjects(), after.gdiObjects + 1) << "the count must be able to see a leak";
}

} // namespace
