// Makes MinGW-w64's statically linked runtime fit for a DLL that its host loads and unloads all day.
//
// The runtime takes thread-local storage slots and never gives them back, and a process that runs out of
// slots aborts. The linker routes the DLL's calls of TlsAlloc and TlsFree through this file (see
// cmake/CompilerOptions.cmake), and the last destructor to run frees whatever is still held.

#include <windows.h>

#include <array>
#include <atomic>

// NOLINTBEGIN(bugprone-reserved-identifier): the linker and the runtime dictate these names.
extern "C" {
extern decltype(&TlsAlloc) __real___imp_TlsAlloc;
extern decltype(&TlsFree) __real___imp_TlsFree;
}

namespace __gnu_cxx {
// Frees the emergency buffer for exceptions, which is allocated at every load.
void __freeres();
} // namespace __gnu_cxx

namespace {

constexpr DWORD kMaxTlsSlots = TLS_MINIMUM_AVAILABLE + 1024;
constinit std::array<std::atomic<bool>, kMaxTlsSlots> g_HeldSlots{};

DWORD WINAPI TrackedTlsAlloc()
{
    const DWORD slot = __real___imp_TlsAlloc();
    if (slot < kMaxTlsSlots) {
        g_HeldSlots[slot] = true;
    }
    return slot;
}

BOOL WINAPI TrackedTlsFree(DWORD slot)
{
    if (slot < kMaxTlsSlots) {
        g_HeldSlots[slot] = false;
    }
    return __real___imp_TlsFree(slot);
}

struct RuntimeLeftovers {
    ~RuntimeLeftovers()
    {
        for (DWORD slot = 0; slot < kMaxTlsSlots; ++slot) {
            if (g_HeldSlots[slot]) {
                TrackedTlsFree(slot);
            }
        }
        __gnu_cxx::__freeres();
    }
};

// Built before every other static object, and so destroyed after them.
[[gnu::init_priority(101)]] const RuntimeLeftovers g_RuntimeLeftovers;

} // namespace

extern "C" {
constinit decltype(&TlsAlloc) __wrap___imp_TlsAlloc = TrackedTlsAlloc;
constinit decltype(&TlsFree) __wrap___imp_TlsFree = TrackedTlsFree;
}
// NOLINTEND(bugprone-reserved-identifier)
