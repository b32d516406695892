#include "store/RegistryStream.h"

#include "store/Documents.h"

namespace {

TEST(RegistryStream, ReadsTheItemAndStoresWritesWhenDestroyed)
{
    const auto document = Blank();
    document->SetBinaryData(L"s", L"b", "0123456789", 10);
    {
        CRegistryStream stream(document, L"s", L"b");
        std::string buffer(8, '-');
        int read = 0;
        ASSERT_EQ(stream.Seek(6, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(stream.Read(buffer.data(), 8, &read), S_OK);
        EXPECT_EQ(read, 4);
        EXPECT_EQ(buffer, "6789----");

        stream.Seek(0, STREAM_SEEK_SET, nullptr);
        stream.Write("abc", 3, nullptr);
        EXPECT_EQ(document->GetBinary(L"s", L"b")->size(), 10U);
    }
    EXPECT_EQ(*document->GetBinary(L"s", L"b"), CT_BYTELIST({'a', 'b', 'c'}));
}

TEST(RegistryStream, ADiscardedStreamLeavesTheDocumentAlone)
{
    const auto document = Blank();
    {
        CRegistryStream stream(document, L"s", L"b");
        stream.Write("abc", 3, nullptr);
        stream.Discard();
    }
    EXPECT_FALSE(document->ItemExists(L"s", L"b"));
}

} // namespace
