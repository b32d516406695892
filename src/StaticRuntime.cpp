// Makes MinGW-w64's statically linked runtime fit for a DLL that its host loads and unloads all day.
//
// The runtime takes thread-local storage slots, and two handles for each thread that throws, and an unloaded
// DLL never gives them back; a process that runs out of slots aborts. The linker routes the calls that take
// and return them through this file (see cmake/CompilerOptions.cmake), and the last destructor returns the
// rest.
//
// The stack protector's guard is defined here too. The compiler's own support library seeds it through
// CryptoAPI, which loads and unloads three DLLs at every load, under the loader lock.

#include "runtime/ProcessSeed.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(bugprone-reserved-identifier): the linker and the runtime dictate these names.
extern "C" {
extern decltype(&TlsAlloc) __real___imp_TlsAlloc;
extern decltype(&TlsFree) __real___imp_TlsFree;
extern decltype(&CreateEventA) __real___imp_CreateEventA;
extern decltype(&CreateSemaphoreA) __real___imp_CreateSemaphoreA;
extern decltype(&DuplicateHandle) __real___imp_DuplicateHandle;
extern decltype(&CloseHandle) __real___imp_CloseHandle;
}

namespace __gnu_cxx {
// Frees the emergency buffer for exceptions, which is allocated at every load.
void __freeres();
} // namespace __gnu_cxx

namespace {

// Works before any constructor has run, and takes no lock, as the runtime's own locks come through here. What
// does not fit is left to leak.
template <typename Value, Value None, std::size_t Capacity>
class Ledger {
public:
    Value Add(Value value)
    {
        ReplaceFirst(None, value);
        return value;
    }

    Value Remove(Value value)
    {
        ReplaceFirst(value, None);
        return value;
    }

    void ReturnAll(const auto& giveBack)
    {
        for (Entry& entry : m_entries) {
            if (const Value value = entry.value.exchange(None); value != None) {
                giveBack(value);
            }
        }
    }

private:
    struct Entry {
        std::atomic<Value> value = None;
    };

    void ReplaceFirst(Value from, Value to)
    {
        for (Entry& entry : m_entries) {
            if (Value expected = from;
                entry.value == from && entry.value.compare_exchange_strong(expected, to)) {
                return;
            }
        }
    }

    std::array<Entry, Capacity> m_entries{};
};

constinit Ledger<DWORD, TLS_OUT_OF_INDEXES, 16> g_Slots;
constinit Ledger<HANDLE, nullptr, 512> g_Handles;

BOOL WINAPI TrackedDuplicateHandle(HANDLE fromProcess, HANDLE source, HANDLE toProcess, HANDLE* copy,
                                   DWORD access, BOOL inherit, DWORD options)
{
    const BOOL succeeded =
        __real___imp_DuplicateHandle(fromProcess, source, toProcess, copy, access, inherit, options);
    if (succeeded) {
        g_Handles.Add(*copy);
    }
    return succeeded;
}

struct RuntimeLeftovers {
    ~RuntimeLeftovers()
    {
        g_Slots.ReturnAll(__real___imp_TlsFree);
        g_Handles.ReturnAll(__real___imp_CloseHandle);
        __gnu_cxx::__freeres();
    }
};

// Built before every other static object, and so destroyed after them.
[[gnu::init_priority(101)]] const RuntimeLeftovers g_RuntimeLeftovers;

} // namespace

extern "C" {
// What every protected frame compares its canary with on return.
constinit std::uintptr_t __stack_chk_guard = 0;

// As the system ends a process whose stack cookie is damaged: at once, with no handler of the host's running.
[[noreturn]] void __stack_chk_fail()
{
    asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    __builtin_unreachable();
}

// Ends a process whose buffer checks failed in the runtime.
[[noreturn]] void __chk_fail()
{
    asm volatile("int $0x29" : : "c"(FAST_FAIL_RANGE_CHECK_FAILURE) : "memory");
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    __builtin_unreachable();
}
}

namespace {

// Runs among the first constructors, while no protected frame is live, and is itself unprotected, since
// the guard changes under it. The seed's own frame sees the same guard on entry and on return.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard()
{
    __stack_chk_guard = DrawProcessSeed(SeedPurpose::StackGuard);
}

} // namespace

// Of the calls that make a handle, only the runtime uses these three.
extern "C" {
constinit decltype(&TlsAlloc) __wrap___imp_TlsAlloc = [] { return g_Slots.Add(__real___imp_TlsAlloc()); };
constinit decltype(&TlsFree) __wrap___imp_TlsFree = [](DWORD slot) {
    return __real___imp_TlsFree(g_Slots.Remove(slot));
};

constinit decltype(&CreateEventA) __wrap___imp_CreateEventA = [](auto... arguments) {
    return g_Handles.Add(__real___imp_CreateEventA(arguments...));
};
constinit decltype(&CreateSemaphoreA) __wrap___imp_CreateSemaphoreA = [](auto... arguments) {
    return g_Handles.Add(__real___imp_CreateSemaphoreA(arguments...));
};
constinit decltype(&DuplicateHandle) __wrap___imp_DuplicateHandle = TrackedDuplicateHandle;
constinit decltype(&CloseHandle) __wrap___imp_CloseHandle = [](HANDLE handle) {
    return __real___imp_CloseHandle(g_Handles.Remove(handle));
};
}
// NOLINTEND(bugprone-reserved-identifier)
