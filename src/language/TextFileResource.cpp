#include "language/TextFileResource.h"

#include "runtime/Errors.h"
#include "runtime/Globals.h"

HRESULT LoadTextFileResource(std::string* out)
{
    constexpr WORD kResourceId = 5003;
    return CatchAndReport([&] {
        HRSRC resource = FindResourceW(g_ModuleInstance, MAKEINTRESOURCEW(kResourceId), L"TEXT_FILE");
        ThrowUnless(resource, E_FAIL, L"Looking for resource");

        // The bytes are part of the mapped module: there is nothing to free.
        HGLOBAL loaded = LoadResource(g_ModuleInstance, resource);
        if (const void* bytes = loaded ? LockResource(loaded) : nullptr) {
            out->assign(static_cast<const char*>(bytes), SizeofResource(g_ModuleInstance, resource));
        }
    });
}
