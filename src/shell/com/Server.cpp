/*
 * Enters a COM server in the registry or takes it out again. The scope selects a Destination,
 * which pairs a root key with the type library functions that work on the same part of the
 * registry. The classes are handled first and the type library last. Each step throws on failure,
 * and InSystemLocale turns that into the returned HRESULT and restores the thread's locale.
 */
#include "shell/com/Server.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"
#include "runtime/Paths.h"
#include "runtime/Registry.h"
#include "runtime/ScopeExit.h"
#include "runtime/Text.h"
#include "shell/com/Object.h"

#include <oleauto.h>

#include <vector>

// Windows exports these two, but not every set of headers declares them.
STDAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
STDAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale, SYSKIND system);

namespace {

// Where a registration goes.
struct Destination {
    HKEY root;
    // The machine-wide functions have the same signatures as the per-user ones, so either pair
    // fits these pointers.
    decltype(&RegisterTypeLibForUser) registerTypeLib;
    decltype(&UnRegisterTypeLibForUser) unregisterTypeLib;
};

Destination GetDestination(RegistrationScope scope)
{
    if (scope == RegistrationScope::CurrentUser) {
        return {HKEY_CURRENT_USER, RegisterTypeLibForUser, UnRegisterTypeLibForUser};
    }
    // Not the classes root, where a user's own keys of the same name would be written and removed instead.
    return {HKEY_LOCAL_MACHINE, RegisterTypeLib, UnRegisterTypeLib};
}

// One string value of a class. The sub key is appended to the class key as it stands, so it is
// either empty or begins with a backslash. A null name means the default value.
struct ClassValue {
    std::wstring subKey;
    const wchar_t* name;
    std::wstring text;
};

std::vector<ClassValue> GetClassValues(const ComServer& server, const ComClass& entry)
{
    std::vector<ClassValue> values{
        {L"", nullptr, entry.name},
        {L"\\InprocServer32", nullptr, GetModuleFileNameString(g_ModuleInstance)},
        {L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {L"\\TypeLib", nullptr, server.libraryIdText},
        {L"\\Version", nullptr, server.version},
    };
    // A category is declared by the mere existence of its key. The empty default values are there
    // so that WriteClass creates both keys.
    if (entry.categoryText) {
        const std::wstring categories = L"\\Implemented Categories";
        values.push_back({categories, nullptr, L""});
        values.push_back({CombinePath(categories, entry.categoryText), nullptr, L""});
    }
    return values;
}

std::wstring GetClassKey(const ComClass& entry)
{
    return std::wstring(kClassesKey) + L"CLSID\\" + entry.clsidText;
}

void RemoveClass(const Destination& from, const ComClass& entry)
{
    ThrowLastErrorUnless(DeleteRegistryKey(from.root, GetClassKey(entry)) == ERROR_SUCCESS,
                         L"Removing class key");
}

void WriteClass(const Destination& to, const ComServer& server, const ComClass& entry)
{
    for (const auto& [subKey, name, text] : GetClassValues(server, entry)) {
        // Every value opens its key anew and closes it at the end of its turn. InprocServer32 is
        // thus opened twice, once for the module path and once for the threading model.
        UniqueKey key;
        ThrowLastErrorUnless(CreateRegistryKey(to.root, GetClassKey(entry) + subKey, KEY_WRITE, &key) ==
                                     ERROR_SUCCESS &&
                                 WriteRegistryString(key.Get(), name, text) == ERROR_SUCCESS,
                             L"Writing class key");
    }
}

ComPtr<ITypeLib> LoadOwnTypeLibrary()
{
    ComPtr<ITypeLib> library;
    // REGKIND_NONE only loads. Registering is left to the function in Destination, which knows
    // whether it is for the user or the machine.
    ThrowIfFailed(LoadTypeLibEx(GetModuleFileNameString(g_ModuleInstance).c_str(), REGKIND_NONE, &library),
                  L"Loading type library");
    return library;
}

void AddTypeLibrary(const Destination& to)
{
    std::wstring path = GetModuleFileNameString(g_ModuleInstance);
    std::wstring folder = GetModuleFolder(g_ModuleInstance);
    // The temporary pointer lives until the end of this whole expression, so the library stays
    // loaded during the call.
    ThrowIfFailed(to.registerTypeLib(LoadOwnTypeLibrary().Get(), path.data(), folder.data()),
                  L"Registering type library");
}

void RemoveTypeLibrary(const Destination& from, const ComServer& server)
{
    const ComPtr<ITypeLib> library = LoadOwnTypeLibrary();
    TLIBATTR* about = nullptr;
    ThrowIfFailed(library->GetLibAttr(&about), L"Describing type library");
    // The attributes belong to the library and have to go back to it, also when a later step
    // throws. The library is declared first and therefore outlives this guard.
    const ScopeExit release([&] { library->ReleaseTLibAttr(about); });

    const HRESULT hr = from.unregisterTypeLib(about->guid, about->wMajorVerNum, about->wMinorVerNum,
                                              about->lcid, about->syskind);
    // The system has no result of its own for a library that was not registered.
    const std::wstring key = std::wstring(kClassesKey) + L"TypeLib\\" + server.libraryIdText + L"\\" +
                             server.version + L"\\" + UInt64ToHexW(about->lcid) + L"\\win64";
    // The result of unregistering counts only if the key is not found to be absent. The key is
    // made of the library's id, its version, its locale in hexadecimal and the win64 platform, so
    // other versions or locales do not matter.
    if (!IsRegistryKeyAbsent(from.root, key)) {
        ThrowIfFailed(hr, L"Unregistering type library");
    }
}

// The caller's locale must have no say in what is registered.
template <typename Steps>
HRESULT InSystemLocale(const Steps& steps) noexcept
{
    // The old locale is captured as the guard is built, so the guard has to precede the switch. It
    // restores the locale after CatchAndReport has dealt with any error.
    const ScopeExit restore([locale = GetThreadLocale()] { SetThreadLocale(locale); });
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    return CatchAndReport(steps, {.to = ReportTo::Nowhere});
}

} // namespace

HRESULT RegisterServer(const ComServer& server, RegistrationScope scope) noexcept
{
    return InSystemLocale([&] {
        const Destination destination = GetDestination(scope);
        for (const ComClass& entry : server.classes) {
            // Removing the key first keeps leftovers of an earlier registration, such as a
            // category the class no longer has, from surviving beside the new values.
            RemoveClass(destination, entry);
            WriteClass(destination, server, entry);
        }
        AddTypeLibrary(destination);
    });
}

HRESULT UnregisterServer(const ComServer& server, RegistrationScope scope) noexcept
{
    return InSystemLocale([&] {
        const Destination destination = GetDestination(scope);
        for (const ComClass& entry : server.classes) {
            RemoveClass(destination, entry);
        }
        // The library's identity is read from this module's own resources, so this step works even
        // when no registration is left to look it up in.
        RemoveTypeLibrary(destination, server);
    });
}
