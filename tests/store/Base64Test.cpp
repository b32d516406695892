#include "store/Base64.h"

#include "stream/MemStream.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::string Encode(const std::string& bytes)
{
    return BytesToBase64(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(Base64, EncodesInLinesOf76Characters)
{
    const std::string line = std::string(76, 'A') + "\r\n";
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("abc"), "YWJj\r\n");
    EXPECT_EQ(Encode("\xfb\xff"), "+/8=\r\n");
    EXPECT_EQ(Encode(std::string(57, '\0')), line);
    EXPECT_EQ(Encode(std::string(58, '\0')), line + "AA==\r\n");
}

TEST(Base64, DecodesLenientlyButNeverHalfAGroup)
{
    const struct {
        std::string text;
        HRESULT result;
        std::string written;
    } cases[] = {
        {"", S_OK, ""},
        {"YWJj", S_OK, "abc"},
        {"YWJj\r\n", S_FALSE, "abc"},
        {" Y W\r\nJ\xff j", S_OK, "abc"},
        {"YWI=YWJj", S_OK, "ab"},
        {"YQ==\r\n", S_OK, "a"},
        {"YWJ", E_FAIL, ""},
        {"YWJjY", E_FAIL, "abc"},
        {"Y===", E_FAIL, ""},
    };
    for (const auto& [text, result, written] : cases) {
        SCOPED_TRACE(text);
        CMemStream in(CT_BYTELIST(text.begin(), text.end()));
        CMemStream out;
        EXPECT_EQ(Base64DecodeStream(&in, in.GetSize(), &out), result);
        EXPECT_EQ(out.GetBuffer(), CT_BYTELIST(written.begin(), written.end()));
        EXPECT_EQ(Base64ToBytes(text) != nullptr, SUCCEEDED(result));
    }
}

TEST(Base64, EveryByteValueComesBack)
{
    CT_BYTELIST bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(*Base64ToBytes(ByteListToBase64(bytes)), bytes);
}

} // namespace
