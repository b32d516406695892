#include "stream/MemStream.h"
#include "stream/StringStream.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStream, EndsWhereAWriteEnds)
{
    CMemStream stream(CT_BYTELIST(10, '-'));
    int count = 0;
    stream.Seek(2, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(stream.Write("x", -1, &count), S_OK);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(stream.GetSize(), 10);
    stream.Write("abc", 3, nullptr);

    std::string buffer(7, '.');
    stream.Rewind();
    EXPECT_EQ(stream.Read(buffer.data(), 7, &count), S_OK);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(buffer, "--abc..");
}

TEST(MemoryStream, SeeksOnlyWithinItsData)
{
    constexpr std::uint64_t kRefused = 99;
    const struct {
        std::int64_t offset;
        int origin;
        std::uint64_t position;
    } cases[] = {
        {10, STREAM_SEEK_SET, 10},
        {11, STREAM_SEEK_SET, kRefused},
        {-2, STREAM_SEEK_CUR, 3},
        {2, STREAM_SEEK_END, 8},
        {INT32_MAX, STREAM_SEEK_CUR, kRefused},
        {-1, STREAM_SEEK_END, kRefused},
        {INT32_MIN, STREAM_SEEK_END, kRefused},
        {4, 7, 0},
    };
    for (const auto& [offset, origin, expected] : cases) {
        CMemStream stream(CT_BYTELIST(10));
        stream.Seek(5, STREAM_SEEK_SET, nullptr);
        std::uint64_t position = kRefused;
        EXPECT_EQ(stream.Seek(offset, origin, &position), expected == kRefused ? E_FAIL : S_OK);
        EXPECT_EQ(position, expected) << offset << " from " << origin;
    }
}

TEST(StringStream, SeeksTheWriteSideOnlyAndReportsTheLengthAskedFor)
{
    CStdStringStream stream;
    std::uint64_t position = 0;
    stream.Write("abc", 3, nullptr);
    stream.Seek(-1, STREAM_SEEK_END, &position);
    EXPECT_EQ(position, 2U);
    stream.Write("Z", 1, nullptr);

    std::string buffer(5, '.');
    int count = 0;
    EXPECT_EQ(stream.Read(buffer.data(), 5, &count), S_OK);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(buffer, "abZ..");
}

} // namespace
