#include "runtime/SipHash.h"

#include "support/Process.h"
#include "support/Sandbox.h"

#include <gmock/gmock.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using Hash = std::uint64_t (*)(const SipKey&, const void*, std::size_t) noexcept;

// The key of the bytes 00 to 0f, read as SipHash reads it.
constexpr SipKey kCountingKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

TEST(SipHash, GivesThePublishedValues)
{
    // SipHash-2-4 of the bytes 00 to 0e is the paper's example; the others come from Rust's SipHash-2-4
    // and from its default hasher, which is SipHash-1-3 under the key 0. Together they take every path:
    // no whole word, a last word of 1 to 7 bytes, none left over, and several words.
    const struct {
        Hash hash;
        SipKey key;
        std::size_t size;
        std::uint64_t expected;
    } cases[] = {
        {SipHash<2, 4>, kCountingKey, 15, 0xa129ca6149be45e5ULL},
        {SipHash<2, 4>, kCountingKey, 0, 0x726fdb47dd0e0e31ULL},
        {SipHash<2, 4>, kCountingKey, 8, 0x93f5f5799a932462ULL},
        {SipHash<2, 4>, kCountingKey, 64, 0xacd2c40b8502cad8ULL},
        {SipHash<1, 3>, {0, 0}, 0, 0xd1fba762150c532cULL},
        {SipHash<1, 3>, {0, 0}, 1, 0x68a914128e01e473ULL},
        {SipHash<1, 3>, {0, 0}, 7, 0x2f098ab0c751325aULL},
        {SipHash<1, 3>, {0, 0}, 8, 0xead411e67ebe2eeaULL},
        {SipHash<1, 3>, {0, 0}, 9, 0x75927f9d95124362ULL},
        {SipHash<1, 3>, {0, 0}, 15, 0xf30eb725bb91c9eaULL},
        {SipHash<1, 3>, {0, 0}, 16, 0x8972188433a5c5b7ULL},
        {SipHash<1, 3>, {0, 0}, 31, 0x169739443111d49bULL},
        {SipHash<1, 3>, {0, 0}, 64, 0x75e05fd5bbc870c6ULL},
    };
    std::vector<unsigned char> counting(64);
    std::iota(counting.begin(), counting.end(), 0);
    for (const auto& [hash, key, size, expected] : cases) {
        EXPECT_EQ(hash(key, counting.data(), size), expected) << size << " bytes";
    }
}

// Built before the other static objects of this program, as a table of the library might be.
struct EarlyKey {
    SipKey seen = g_TableKey;
};
[[gnu::init_priority(200)]] const EarlyKey g_EarlyKey;

TEST(SipHash, TheKeyIsDrawnBeforeAnyStaticObjectIsBuilt)
{
    EXPECT_NE(g_EarlyKey.seen.k0, 0U);
    EXPECT_NE(g_EarlyKey.seen.k1, 0U);
    EXPECT_EQ(g_EarlyKey.seen.k0, g_TableKey.k0);
    EXPECT_EQ(g_EarlyKey.seen.k1, g_TableKey.k1);
}

std::string HashOfAName()
{
    return std::to_string(KeyedHash()(L"Options"));
}

const ChildRole kHasher(L"hasher", [](const std::wstring& number) {
    WriteBytes(InSandbox(L"hash" + number), HashOfAName());
});

TEST(SipHash, EachProcessHashesNamesUnderAKeyOfItsOwn)
{
    ASSERT_TRUE(kHasher.RunMany(2));
    const std::set<std::string> hashes{HashOfAName(), ReadBytes(InSandbox(L"hash0")),
                                       ReadBytes(InSandbox(L"hash1"))};
    EXPECT_EQ(hashes.size(), 3U);
}

} // namespace
