/*
 * Sets up and inspects registry keys through plain Win32 calls. Each value is written by
 * SetRegistryBytes, which opens or creates the key with CreateKey and closes it once the value is
 * stored. Of the two readers, one gives text cut at its terminator, the other the type and bytes
 * as stored. ReadOnlyKey keeps its full-access handle for life, since its destructor needs it to
 * loosen the list again.
 */
#include "support/TestRegistry.h"

#include "support/Sandbox.h"

#include <sddl.h>

namespace {

// False when the text does not parse or the key refuses the change. Only the part named is
// replaced.
bool SetSecurity(HKEY key, SECURITY_INFORMATION part, const wchar_t* sddl)
{
    UniqueLocalMem<void> descriptor;
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.Put(),
                                                                nullptr) &&
           RegSetKeySecurity(key, part, descriptor.Get()) == ERROR_SUCCESS;
}

} // namespace

UniqueKey CreateKey(HKEY root, const std::wstring& path)
{
    UniqueKey key;
    // Missing parent keys are created too, and an existing key is just opened. Failure shows as an
    // empty handle.
    RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
    Require(static_cast<bool>(key), "creating a registry key");
    return key;
}

// A key that exists but denies reading counts as missing.
bool KeyExists(HKEY root, const std::wstring& path)
{
    UniqueKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

void SetRegistryBytes(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                      std::string_view bytes)
{
    // Wine adds the terminator that a string lacks if it finds one right behind the data.
    const std::string guarded = std::string(bytes) + "xx";
    // The size leaves the guard out: for a DWORD the buffer holds 6 bytes and 4 are stored.
    Require(RegSetValueExW(CreateKey(root, path).Get(), name, 0, type,
                           reinterpret_cast<const BYTE*>(guarded.data()),
                           static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS,
            "writing a registry value");
}

void SetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text,
                     DWORD type)
{
    // The terminator is counted: L"0" is written as (1 + 1) * 2 = 4 bytes.
    SetRegistryBytes(root, path, name, type,
                     {reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)});
}

void SetRegistryDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value)
{
    SetRegistryBytes(root, path, name, REG_DWORD, {reinterpret_cast<const char*>(&value), sizeof(value)});
}

std::optional<std::wstring> GetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name)
{
    // Without RRF_NOEXPAND, a REG_EXPAND_SZ would be expanded and pass for a REG_SZ.
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    if (RegGetValueW(root, path.c_str(), name, kFlags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    RegGetValueW(root, path.c_str(), name, kFlags, nullptr, text.data(), &size);
    // The size included the terminator: "one" takes 8 bytes, so 4 characters, cut here to 3.
    return text.substr(0, text.find(L'\0'));
}

std::optional<RawRegistryValue> GetRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const UniqueKey key(opened);
    RawRegistryValue value;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.bytes.resize(size);
    Require(RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.bytes.data()),
                             &size) == ERROR_SUCCESS,
            "reading a registry value");
    // The value may have become shorter between the two calls.
    value.bytes.resize(size);
    return value;
}

ReadOnlyKey::ReadOnlyKey(HKEY root, const std::wstring& path) : m_key(CreateKey(root, path))
{
    // The P keeps out entries inherited from the parent, which could allow writing. Rights are
    // checked when a key is opened, so m_key keeps its own.
    Require(SetSecurity(m_key.Get(), DACL_SECURITY_INFORMATION, L"D:P(A;;KR;;;WD)"),
            "protecting a registry key");
    // Wine lets a key's owner delete it whatever the list says. Windows does not, and may refuse this.
    SetSecurity(m_key.Get(), OWNER_SECURITY_INFORMATION, L"O:SY");
}

ReadOnlyKey::~ReadOnlyKey()
{
    SetSecurity(m_key.Get(), DACL_SECURITY_INFORMATION, L"D:(A;;KA;;;WD)");
}
