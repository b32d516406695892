#pragma once

#include <fennick/ByteList.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

/// One item of a configuration document: a number, a string or binary data.
struct CData {
    /// Empty exactly when the item is a number, so an empty string or byte list is the number 0.
    CT_BYTELIST bytes;
    /// 0 while bytes are held.
    std::int64_t value = 0;
    bool modified = true;
    /// The bytes are UTF-16 without a terminator.
    bool isString = false;

    bool IsNumber() const { return bytes.empty(); }

    void SetNumber(std::int64_t number)
    {
        modified = modified || !IsNumber() || value != number;
        bytes = CT_BYTELIST();
        value = number;
    }

    /// Only a change of the bytes counts as a modification.
    void SetBytes(std::span<const unsigned char> data, bool asString)
    {
        modified = modified || !std::ranges::equal(bytes, data);
        bytes.assign(data.begin(), data.end());
        value = 0;
        isString = asString;
    }

    void SetText(std::wstring_view text)
    {
        SetBytes({reinterpret_cast<const unsigned char*>(text.data()), text.size() * sizeof(wchar_t)}, true);
    }

    /// The bytes as UTF-16, NULs included; good until the item changes.
    std::wstring_view GetText() const
    {
        return {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)};
    }
};
