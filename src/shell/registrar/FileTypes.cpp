// CQXProRegistrar: the document types that the main application opens.

#include "runtime/Errors.h"
#include "runtime/Registry.h"
#include "shell/MainApplication.h"
#include "shell/registrar/Entries.h"
#include "shell/registrar/QXProRegistrar.h"

#include <algorithm>

namespace {

struct FileType {
    const wchar_t* extension;
    const wchar_t* progIdSuffix;

    std::wstring GetExtensionKey() const { return kClassesKey + std::wstring(extension); }
};

constexpr FileType kFileTypes[] = {
    {L".srf", L".Criteria.Doc"},
    {L".qxsx", L".Session.Doc"},
    {L".qxwx", L".Workspace.Doc"},
};

std::wstring GetProgId(const wchar_t* suffix)
{
    return GetRegistrarAppName() + suffix;
}

std::wstring GetOpenCommandKey(const std::wstring& progId)
{
    return kClassesKey + progId + LR"(\shell\open\command)";
}

HRESULT BuildOpenCommand(std::wstring* out)
{
    std::wstring program;
    const HRESULT hr = GetAppFullPath(&program);
    if (SUCCEEDED(hr)) {
        *out = L'"' + program + LR"(" "%1")";
    }
    return hr;
}

bool IsExtensionOurs(const FileType& type)
{
    return HasDefaultValue(HKEY_CURRENT_USER, type.GetExtensionKey(), GetProgId(type.progIdSuffix));
}

bool IsOpenCommandRegistered(const wchar_t* progIdSuffix, const std::wstring& command)
{
    const std::wstring key = GetOpenCommandKey(GetProgId(progIdSuffix));
    bool equal = false;
    ThrowIfFailed(RegValueEqualsString(HKEY_CURRENT_USER, key, nullptr, command, &equal),
                  L"Validating srf path");
    return equal;
}

void RegisterFileType(const std::wstring& extensionKey, const std::wstring& progId,
                      const std::wstring& command)
{
    WriteEntry(HKEY_CURRENT_USER, extensionKey, nullptr, progId, {L"Opening file ext", L"Setting file type"});
    WriteEntry(HKEY_CURRENT_USER, GetOpenCommandKey(progId), nullptr, command,
               {L"Opening file assoc", L"Setting app path"});
}

HRESULT DeleteDefaultRegValue(const std::wstring& subKey)
{
    return RemoveUserValueEntry(subKey, nullptr);
}

// An extension's key stays, for other programs keep their own entries in it.
HRESULT RemoveFileTypes()
{
    HRESULT result = S_OK;
    for (const FileType& type : kFileTypes) {
        if (IsExtensionOurs(type)) {
            KeepFirstFailure(result, DeleteDefaultRegValue(type.GetExtensionKey()));
        } else if (UniqueKey key; OpenRegistryKey(HKEY_CURRENT_USER, type.GetExtensionKey(), KEY_READ,
                                                  &key) == ERROR_ACCESS_DENIED) {
            KeepFirstFailure(result, CP_E_REGISTRATION); // It may be ours, and it stays.
        }
        KeepFirstFailure(result,
                         RemoveKeyEntry(HKEY_CURRENT_USER, kClassesKey + GetProgId(type.progIdSuffix)));
    }
    return result;
}

} // namespace

bool IsFileAssociationRegistered()
{
    bool registered = false;
    CatchAndReport([&] {
        // Counting tests every extension, so that the log names each one that is missing.
        if (std::ranges::count_if(kFileTypes, IsExtensionOurs) != std::ssize(kFileTypes)) {
            return;
        }
        std::wstring command;
        ThrowIfFailed(BuildOpenCommand(&command), L"Retrieving application path");
        registered = std::ranges::all_of(kFileTypes, [&](const FileType& type) {
            return IsOpenCommandRegistered(type.progIdSuffix, command);
        });
    });
    return registered;
}

HRESULT CQXProRegistrar::SetFileAssociations(VARIANT_BOOL on)
{
    return CatchAndReport([&] {
        if (!on) {
            return RemoveFileTypes();
        }
        std::wstring command;
        ThrowIfFailed(BuildOpenCommand(&command), L"Getting app path");
        for (const FileType& type : kFileTypes) {
            RegisterFileType(type.GetExtensionKey(), GetProgId(type.progIdSuffix), command);
        }
        return S_OK;
    });
}
