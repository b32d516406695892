#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

/// One item of a configuration document, with its name: a number, a string or binary data. The name and the
/// bytes share one string, so an item costs one allocation at most, and none when name and bytes fit in the
/// string's own buffer (a number with a short name does).
class CData {
public:
    /// With room for `byteRoom` bytes beside the name, so that setting them does not move it.
    explicit CData(std::wstring_view name, std::size_t byteRoom = 0)
        : m_nameLength(static_cast<std::uint32_t>(name.size()))
    {
        m_store.reserve(name.size() + UnitsFor(byteRoom));
        m_store.assign(name);
    }

    std::wstring_view Name() const { return {m_store.data(), m_nameLength}; }

    /// Empty exactly when the item is a number, so an empty string or byte list is the number 0.
    std::span<const unsigned char> Bytes() const
    {
        return {reinterpret_cast<const unsigned char*>(m_store.data() + m_nameLength), m_byteCount};
    }

    bool IsNumber() const { return m_byteCount == 0; }

    void SetNumber(std::int64_t number)
    {
        modified = modified || !IsNumber() || value != number;
        SetByteCount(0);
        value = number;
    }

    /// Only a change of the bytes counts as a modification.
    void SetBytes(std::span<const unsigned char> data, bool asString)
    {
        modified = modified || !std::ranges::equal(Bytes(), data);
        SetByteCount(data.size());
        if (!data.empty()) {
            std::memcpy(m_store.data() + m_nameLength, data.data(), data.size());
        }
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
        return {m_store.data() + m_nameLength, m_byteCount / sizeof(wchar_t)};
    }

    /// 0 while bytes are held.
    std::int64_t value = 0;
    bool modified = true;
    /// The bytes are UTF-16 without a terminator.
    bool isString = false;

private:
    void SetByteCount(std::size_t count)
    {
        const std::size_t units = m_nameLength + UnitsFor(count);
        m_store.resize(units);
        // A large value that gave way to a small one should not keep its room.
        if (m_store.capacity() > 2 * units + kSlack) {
            m_store.shrink_to_fit();
        }
        m_byteCount = static_cast<std::uint32_t>(count);
        if (count % sizeof(wchar_t) != 0) {
            m_store.back() = 0; // The half of a unit beyond the bytes.
        }
    }

    static constexpr std::size_t UnitsFor(std::size_t byteCount) { return (byteCount + 1) / sizeof(wchar_t); }

    static constexpr std::size_t kSlack = 32;

    std::wstring m_store; // The name, then the bytes, padded to whole units.
    std::uint32_t m_nameLength;
    std::uint32_t m_byteCount = 0;
};

// Or a section that grows would copy its items.
static_assert(std::is_nothrow_move_constructible_v<CData> && std::is_nothrow_move_assignable_v<CData>);
