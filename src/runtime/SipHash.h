#pragma once

// SipHash, the keyed hash of Aumasson and Bernstein (2012). Whoever does not know the key cannot tell which
// texts share a hash, and so cannot fill a hash table with names that all land in one place.

#include "runtime/ProcessSeed.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct SipKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

/// SipHash-c-d of `size` bytes: `CompressionRounds` rounds for each eight bytes, `FinalRounds` at the end.
template <int CompressionRounds, int FinalRounds>
std::uint64_t SipHash(const SipKey& key, const void* data, std::size_t size) noexcept
{
    std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    const auto rounds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = std::rotl(v1, 13);
            v1 ^= v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = std::rotl(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = std::rotl(v1, 17);
            v1 ^= v2;
            v2 = std::rotl(v2, 32);
        }
    };
    const auto compress = [&](std::uint64_t word) {
        v3 ^= word;
        rounds(CompressionRounds);
        v0 ^= word;
    };

    // Words are read little-endian, as on every machine that this library runs on.
    static_assert(std::endian::native == std::endian::little);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t tail = size % sizeof(std::uint64_t);
    for (const unsigned char* end = bytes + (size - tail); bytes != end; bytes += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof(word));
        compress(word);
    }
    // The last word holds the bytes left over and, in its top byte, the size. They are read in pieces of
    // sizes that the compiler knows: a copy of another length is a call, dearer than all the rest.
    std::uint64_t last = static_cast<std::uint64_t>(size) << 56U;
    std::size_t at = 0;
    if ((tail & 4U) != 0) {
        std::uint32_t piece = 0;
        std::memcpy(&piece, bytes, sizeof(piece));
        last |= piece;
        at += sizeof(piece);
    }
    if ((tail & 2U) != 0) {
        std::uint16_t piece = 0;
        std::memcpy(&piece, bytes + at, sizeof(piece));
        last |= std::uint64_t{piece} << (8 * at);
        at += sizeof(piece);
    }
    if ((tail & 1U) != 0) {
        last |= std::uint64_t{bytes[at]} << (8 * at);
    }
    compress(last);

    v2 ^= 0xff;
    rounds(FinalRounds);
    return v0 ^ v1 ^ v2 ^ v3;
}

/// The key of every hash table whose keys come from a file, the registry or a caller. It is drawn at each
/// load of the library among the first constructors, as the stack guard's seed is, so that no static object
/// is built before it and no table is ever filled under a key not yet drawn. Nothing else writes it, and it
/// is never written anywhere.
extern SipKey g_TableKey;

/// Hashes such keys under that key.
struct KeyedHash {
    // Spread well enough already: Boost's open tables need not mix it again.
    using is_avalanching = void;

    /// SipHash-1-3, as the hash tables of Rust and Python hash their keys.
    std::size_t operator()(std::wstring_view name) const noexcept
    {
        return SipHash<1, 3>(g_TableKey, name.data(), name.size() * sizeof(wchar_t));
    }

    /// The number offset by the key, then spread: numbers are looked up where the time of a SipHash would
    /// show. They are indexes below 100,000, too few to pile up far even under a fixed function, and the key
    /// leaves nothing fixed to aim at.
    std::size_t operator()(std::int64_t number) const noexcept
    {
        return SpreadBits(static_cast<std::uint64_t>(number) ^ g_TableKey.k1);
    }
};
