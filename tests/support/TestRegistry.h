#pragma once

// Preparing and inspecting the registry without the library's own helpers. A null name is the default value.

#include "runtime/Handles.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

UniqueKey CreateKey(HKEY root, const std::wstring& path);
bool KeyExists(HKEY root, const std::wstring& path);

/// Each creates the key.
void SetRegistryBytes(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                      std::string_view bytes);
void SetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text,
                     DWORD type = REG_SZ);
void SetRegistryDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value);

/// Nothing unless the value is a REG_SZ.
std::optional<std::wstring> GetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name);

struct RawRegistryValue {
    DWORD type = REG_NONE;
    std::string bytes;

    bool operator==(const RawRegistryValue&) const = default;
};

/// Nothing when the key or the value is missing.
std::optional<RawRegistryValue> GetRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name);

/// Gives a key an access list that allows everyone to read it and nobody to change or delete it, for a scope.
class ReadOnlyKey {
public:
    ReadOnlyKey(HKEY root, const std::wstring& path);
    ~ReadOnlyKey();

private:
    UniqueKey m_key;
};
