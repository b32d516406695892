#include "interpreters/LibraryMgr.h"

#include "runtime/AppIdentity.h"
#include "runtime/Errors.h"
#include "runtime/Text.h"

#include <bit>

namespace {

using CreateInstanceFunction = HRESULT(__cdecl*)(const wchar_t* objectName, IUnknown** out);

// Where a library's imports may come from: never the current folder or the path. Without the system folder,
// it could import only those system libraries that happen to be at hand.
constexpr DWORD kImportFolders = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

} // namespace

CLibraryMgr::~CLibraryMgr()
{
    const CQXCritSecLock lock(&m_lock);
    // The map's own destructor would free them in no particular order.
    for (auto& [name, library] : m_libraries) {
        library.Reset();
    }
}

HMODULE CLibraryMgr::GetLibrary(const std::wstring& name)
{
    const CQXCritSecLock lock(&m_lock);
    if (const auto known = m_libraries.find(name); known != m_libraries.end()) {
        return known->second.Get();
    }

    std::wstring path;
    ThrowIfFailed(GetAppRelativePath(name, &path), L"Get install location for library");
    UniqueModule library(LoadLibraryExW(path.c_str(), nullptr, kImportFolders));
    if (!library) {
        LogUserError(E_FAIL, L"Loading library from install location");
    }
    return m_libraries.emplace(name, std::move(library)).first->second.Get();
}

HRESULT CLibraryMgr::CreateFromLibrary(const std::wstring& library, const std::wstring& objectName,
                                       IUnknown** out)
{
    return CatchAndReport([&] {
        HMODULE loaded = GetLibrary(ToLower(library));
        ThrowUnless(loaded, E_FAIL, L"Getting library");
        const auto create = std::bit_cast<CreateInstanceFunction>(GetProcAddress(loaded, "NRCreateInstance"));
        ThrowUnless(create, E_FAIL, L"Getting proc address for create instance");
        return ThrowIfFailed(create(objectName.c_str(), out), L"Creating extension directly from library");
    });
}
