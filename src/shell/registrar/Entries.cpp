/*
 * Compares, writes and removes single registry entries for the registrar. Inside, a failed step is
 * thrown with a text that names it. The comparing and removing functions turn that into an
 * HRESULT, while WriteEntry lets it through, so its callers need a CatchAndReport of their own.
 */
#include "shell/registrar/Entries.h"

#include "runtime/Errors.h"
#include "runtime/Registry.h"

#include <cstring>

namespace {

// Serves error messages only: a null name, which means the default value, is shown as "default".
std::wstring NameValue(const std::wstring& subKey, const wchar_t* valueName)
{
    return subKey + L"\\" + (valueName ? valueName : L"default");
}

// A missing key or value is an error here too. For a missing key, whose status is 2, the text ends
// in the sub key, a colon and 2, in brackets.
void CheckLookUp(LSTATUS status, const std::wstring& what, const std::wstring& where)
{
    if (status != ERROR_SUCCESS) {
        ThrowUserError(CP_E_REGISTRATION, what + L" (" + where + L": " + std::to_wstring(status) + L")");
    }
}

} // namespace

// The length is in bytes and leaves out the terminating NUL.
HRESULT RegValueEquals(HKEY root, const std::wstring& subKey, const wchar_t* valueName, const void* expected,
                       std::size_t length, bool* equal)
{
    *equal = false;
    return CatchAndReport([&] {
        UniqueKey key;
        CheckLookUp(OpenRegistryKey(root, subKey, KEY_READ, &key), L"Looking for key", subKey);

        // The stored text is expected to include its NUL: "ab" has a length of 4 bytes and matches
        // only a value of 6. Bytes are compared, so a difference in case makes the texts unequal.
        const std::size_t terminatedLength = length + sizeof(wchar_t);
        RegistryValue value;
        CheckLookUp(QueryRegistryValue(key.Get(), valueName, terminatedLength, &value),
                    L"Looking for registry data", NameValue(subKey, valueName));
        // Another type, even REG_EXPAND_SZ with the same text, is a failure and not merely
        // unequal.
        ThrowUnless(value.type == REG_SZ, E_FAIL, L"Checking data is of correct type");

        *equal =
            value.bytes.size() == terminatedLength && std::memcmp(value.bytes.data(), expected, length) == 0;
    });
}

HRESULT RegValueEqualsString(HKEY root, const std::wstring& subKey, const wchar_t* valueName,
                             const std::wstring& expected, bool* equal)
{
    return RegValueEquals(root, subKey, valueName, expected.data(), expected.size() * sizeof(wchar_t), equal);
}

bool HasDefaultValue(HKEY root, const std::wstring& subKey, const std::wstring& expected)
{
    bool equal = false;
    // The result can be dropped because the flag is set to false before anything can fail. A
    // missing entry therefore reads as a different one.
    RegValueEqualsString(root, subKey, nullptr, expected, &equal);
    return equal;
}

void WriteEntry(HKEY root, const std::wstring& subKey, const wchar_t* valueName, const std::wstring& text,
                const WriteSteps& steps)
{
    UniqueKey key;
    // Both steps fail with the same code, so only the step's text tells them apart.
    ThrowUnless(CreateRegistryKey(root, subKey, kEntryAccess, &key) == ERROR_SUCCESS, CP_E_REGISTRATION,
                steps.creatingKey);
    ThrowUnless(WriteRegistryString(key.Get(), valueName, text) == ERROR_SUCCESS, CP_E_REGISTRATION,
                steps.settingValue);
}

HRESULT RemoveKeyEntry(HKEY root, const std::wstring& subKey) noexcept
{
    return CatchAndReport([&] {
        if (DeleteRegistryKey(root, subKey) != ERROR_SUCCESS) {
            ThrowStepError(CP_E_REGISTRATION, L"Removing key: " + subKey);
        }
    });
}

// Removes one value and leaves its key in place. Unlike the other functions here it takes no root
// and works on the current user's entries only.
HRESULT RemoveUserValueEntry(const std::wstring& subKey, const wchar_t* valueName) noexcept
{
    return CatchAndReport([&] {
        if (DeleteRegistryValue(HKEY_CURRENT_USER, subKey, valueName) != ERROR_SUCCESS) {
            ThrowStepError(CP_E_REGISTRATION, L"Removing value: " + NameValue(subKey, valueName));
        }
    });
}
