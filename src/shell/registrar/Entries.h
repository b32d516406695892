#pragma once

// Testing, writing and removing the registrar's registry entries. A null value name means the default value.

#include <windows.h>

#include <string>

/// The access with which a key is opened for writing.
inline constexpr REGSAM kEntryAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

/// Whether the value is a REG_SZ of exactly the expected bytes and a terminator. A value that is missing,
/// longer or of another type is a failure, which is reported and answers false.
HRESULT RegValueEquals(HKEY root, const std::wstring& subKey, const wchar_t* valueName, const void* expected,
                       std::size_t length, bool* equal);
HRESULT RegValueEqualsString(HKEY root, const std::wstring& subKey, const wchar_t* valueName,
                             const std::wstring& expected, bool* equal);

/// The answer of RegValueEqualsString for the default value.
bool HasDefaultValue(HKEY root, const std::wstring& subKey, const std::wstring& expected);

/// What a failure to write an entry is reported as.
struct WriteSteps {
    const wchar_t* creatingKey;
    const wchar_t* settingValue;
};

/// Creates the key and sets the value, or throws CP_E_REGISTRATION.
void WriteEntry(HKEY root, const std::wstring& subKey, const wchar_t* valueName, const std::wstring& text,
                const WriteSteps& steps);

/// These succeed unless the entry stays, which is reported and gives CP_E_REGISTRATION. They never throw, so
/// that the other removals are still tried.
HRESULT RemoveKeyEntry(HKEY root, const std::wstring& subKey) noexcept;
HRESULT RemoveUserValueEntry(const std::wstring& subKey, const wchar_t* valueName) noexcept;

/// Folds the result of one more removal into that of those before it.
inline void KeepFirstFailure(HRESULT& result, HRESULT next)
{
    result = FAILED(result) ? result : next;
}
