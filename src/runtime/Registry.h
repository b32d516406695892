#pragma once

// Reading and writing the registry. A null value name means the key's default value. The functions that
// return an LSTATUS also leave it in the last-error code, where an error report finds it.

#include "runtime/Handles.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

/// The current user's or the machine's part of the classes root, as the start of a path.
inline constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";

LSTATUS OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access, UniqueKey* out);
LSTATUS CreateRegistryKey(HKEY root, const std::wstring& path, REGSAM access, UniqueKey* out);

struct RegistryValue {
    DWORD type = REG_NONE;
    std::string bytes;

    /// The text without its terminator, unexpanded. Nothing unless the value is a REG_SZ or REG_EXPAND_SZ of
    /// whole characters that ends in a NUL or has no data at all.
    std::optional<std::wstring> AsText() const;
};

/// ERROR_MORE_DATA for a value of more than `maxBytes`. `out` is set only on success.
LSTATUS QueryRegistryValue(HKEY key, const wchar_t* valueName, std::size_t maxBytes, RegistryValue* out);

/// What tells one content of a value from another: its type, its size and a keyed hash of its bytes.
struct RegistryValueState {
    bool present = false;
    DWORD type = REG_NONE;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    bool operator==(const RegistryValueState&) const = default;
};

RegistryValueState StateOf(const RegistryValue& value);

/// Absent only for a missing value. One that cannot be read whole in `maxBytes` is present, with nothing else
/// known.
RegistryValueState QueryRegistryValueState(HKEY key, const wchar_t* valueName, std::size_t maxBytes);

/// Nothing when the key or the value is missing or the value is no REG_DWORD.
std::optional<DWORD> ReadRegistryDword(HKEY root, const std::wstring& path, const wchar_t* valueName);

/// E_FAIL, with `out` emptied, when the value is missing, no well-formed text, or above 32768 characters.
HRESULT ReadRegistryString(HKEY key, const wchar_t* valueName, std::wstring* out);

/// Writes a REG_SZ with its terminator.
LSTATUS WriteRegistryString(HKEY key, const wchar_t* valueName, const std::wstring& text);

/// False for a key that may be there, one that cannot be read included.
bool IsRegistryKeyAbsent(HKEY root, const std::wstring& path);

/// Delete a key with all that it holds, and a value. What is not there is no failure, even without the right
/// to delete it.
LSTATUS DeleteRegistryKey(HKEY root, const std::wstring& path);
LSTATUS DeleteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* valueName);
