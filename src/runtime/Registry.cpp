#include "runtime/Registry.h"

#include "runtime/SipHash.h"

#include <algorithm>
#include <cstring>

namespace {

LSTATUS KeepAsLastError(LSTATUS status)
{
    SetLastError(static_cast<DWORD>(status));
    return status;
}

} // namespace

LSTATUS OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access, UniqueKey* out)
{
    // For an empty text Windows would hand back the classes root itself, which its owner would then close.
    return KeepAsLastError(RegOpenKeyExW(root, path.empty() ? nullptr : path.c_str(), 0, access, out->Put()));
}

LSTATUS CreateRegistryKey(HKEY root, const std::wstring& path, REGSAM access, UniqueKey* out)
{
    return KeepAsLastError(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                           nullptr, out->Put(), nullptr));
}

std::optional<std::wstring> RegistryValue::AsText() const
{
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes.size() % sizeof(wchar_t) != 0) {
        return std::nullopt;
    }
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    if (text.empty()) {
        return text;
    }
    if (text.back() != L'\0') {
        return std::nullopt;
    }
    text.pop_back();
    return text;
}

LSTATUS QueryRegistryValue(HKEY key, const wchar_t* valueName, std::size_t maxBytes, RegistryValue* out)
{
    constexpr std::size_t kFirstGuess = 2048;

    RegistryValue value;
    auto size = static_cast<DWORD>(std::min(kFirstGuess, maxBytes));
    LSTATUS status = ERROR_MORE_DATA;
    // A loop, because another process may make the value longer between two reads.
    while (status == ERROR_MORE_DATA && size > value.bytes.size() && size <= maxBytes) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, valueName, nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    }
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        *out = std::move(value);
    }
    return KeepAsLastError(status);
}

RegistryValueState StateOf(const RegistryValue& value)
{
    return {.present = true,
            .type = value.type,
            .size = value.bytes.size(),
            .hash = SipHash<1, 3>(g_TableKey, value.bytes.data(), value.bytes.size())};
}

RegistryValueState QueryRegistryValueState(HKEY key, const wchar_t* valueName, std::size_t maxBytes)
{
    RegistryValue value;
    const LSTATUS status = QueryRegistryValue(key, valueName, maxBytes, &value);
    if (status == ERROR_SUCCESS) {
        return StateOf(value);
    }
    return {.present = status != ERROR_FILE_NOT_FOUND};
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const std::wstring& path, const wchar_t* valueName)
{
    UniqueKey key;
    RegistryValue value;
    if (OpenRegistryKey(root, path, KEY_READ, &key) != ERROR_SUCCESS ||
        QueryRegistryValue(key.Get(), valueName, sizeof(DWORD), &value) != ERROR_SUCCESS ||
        value.type != REG_DWORD) {
        return std::nullopt;
    }
    DWORD number = 0;
    std::memcpy(&number, value.bytes.data(), value.bytes.size());
    return number;
}

HRESULT ReadRegistryString(HKEY key, const wchar_t* valueName, std::wstring* out)
{
    constexpr std::size_t kMaxBytes = 32768 * sizeof(wchar_t);

    RegistryValue value;
    const bool hasData =
        QueryRegistryValue(key, valueName, kMaxBytes, &value) == ERROR_SUCCESS && !value.bytes.empty();
    const auto text = hasData ? value.AsText() : std::nullopt;
    *out = text.value_or(L"");
    return text ? S_OK : E_FAIL;
}

LSTATUS WriteRegistryString(HKEY key, const wchar_t* valueName, const std::wstring& text)
{
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return KeepAsLastError(
        RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size));
}

bool IsRegistryKeyAbsent(HKEY root, const std::wstring& path)
{
    UniqueKey key;
    return OpenRegistryKey(root, path, KEY_READ, &key) == ERROR_FILE_NOT_FOUND;
}

LSTATUS DeleteRegistryKey(HKEY root, const std::wstring& path)
{
    const LSTATUS status = RegDeleteTreeW(root, path.c_str());
    return KeepAsLastError(IsRegistryKeyAbsent(root, path) ? ERROR_SUCCESS : status);
}

LSTATUS DeleteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* valueName)
{
    UniqueKey key;
    LSTATUS status = OpenRegistryKey(root, path, KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(key.Get(), valueName);
    }
    const bool absent = RegGetValueW(root, path.c_str(), valueName, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
                        ERROR_FILE_NOT_FOUND;
    return KeepAsLastError(absent ? ERROR_SUCCESS : status);
}
