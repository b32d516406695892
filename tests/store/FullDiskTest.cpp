// This program is run with a limit of 200000 bytes on the files that it writes.

#include "store/Documents.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

namespace {

void ExpectFailedSaveToChangeNothing(const std::wstring& path)
{
    const auto document = Holding(1);
    ASSERT_EQ(document->SaveToFile(path), S_OK);
    const std::string oldText = ReadBytes(path);
    const auto oldFiles = ListFolder(InSandbox());

    document->SetString(L"s", L"t", std::wstring(300000, L'x'));
    EXPECT_EQ(document->Save(), CP_E_SAVE);

    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ReadBytes(path) == oldText);
    EXPECT_EQ(ListFolder(InSandbox()), oldFiles);
}

TEST(FullDisk, LeavesTheOldText)
{
    ExpectFailedSaveToChangeNothing(InSandbox(L"a.xml"));
}

TEST(FullDisk, LeavesTheOldTextWhenWritingInPlace)
{
    ExpectFailedSaveToChangeNothing(WithNoRoomBeside(L'a'));
}

TEST(FullDisk, LeavesNoFileWhereThereWasNone)
{
    CDataMgr document;
    document.SetString(L"s", L"t", std::wstring(300000, L'x'));
    for (const std::wstring& path : {InSandbox(L"a.xml"), WithNoRoomBeside(L'b')}) {
        EXPECT_EQ(document.SaveToFile(path), CP_E_SAVE);
        EXPECT_FALSE(Exists(path));
    }
}

} // namespace
