/*
 * Tests how file names are read from a data object, either from a block of dropped names or from a
 * shell id list. Read wraps raw bytes in a data object and checks after every call that the memory
 * is unlocked and released. Valid blocks are compared with known names or the shell's own answer,
 * and malformed ones are made by cutting a block short or overwriting one of its numbers.
 */
#include "shell/DataObject.h"

#include "shell/ExtensionFixture.h"
#include "support/DataBlocks.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <array>

using testing::ElementsAre;

namespace {

using Names = std::vector<std::wstring>;

class DataObject : public ExtensionTest {
protected:
    // Whatever the outcome, the block must be unlocked and its medium released.
    HRESULT Read(UINT format, const std::string& bytes)
    {
        BlockDataObject data(format, bytes);
        const HRESULT hr = GetFilesFromDataObject(&data, m_files);
        EXPECT_EQ(data.References(), 0U);
        EXPECT_EQ(GlobalFlags(data.Memory()) & GMEM_LOCKCOUNT, 0U);
        return hr;
    }

    void ExpectMalformed(UINT format, const std::string& bytes)
    {
        EXPECT_EQ(Read(format, bytes), CP_E_INVALID_DATA) << testing::PrintToString(bytes);
        // The old content must survive a failure, so names may be handed over only after the whole
        // block has been checked.
        EXPECT_THAT(m_files, ElementsAre(L"old"));
    }

    Names m_files{L"old"};
};

// Works on a copy and overwrites four bytes in place, so the block keeps its length and the other
// fields their offsets.
std::string WithNumberAt(std::string block, std::size_t offset, UINT number)
{
    return block.replace(offset, sizeof(number), BytesOf(number));
}

TEST_F(DataObject, GivesTheSameDroppedNamesAsTheShell)
{
    const Names several{L"C:\\a b", L"C:\\caf\u00e9;x", L"C:\\" + std::wstring(400, L'n'), L"z"};
    for (const bool wide : {true, false}) {
        // Bytes after the end of the list are ignored, and a valid but empty list replaces the
        // names read before.
        const std::string block = MakeDropBlock(several, wide) + "unused";
        EXPECT_EQ(Read(CF_HDROP, block), S_OK);
        EXPECT_EQ(m_files.size(), several.size());
        EXPECT_EQ(m_files, AskShellForNames(BlockDataObject(CF_HDROP, block)));

        EXPECT_EQ(Read(CF_HDROP, MakeDropBlock({}, wide)), S_OK);
        EXPECT_THAT(m_files, testing::IsEmpty());
    }
}

TEST_F(DataObject, ReadsWideNamesFromAnOddOffset)
{
    // The header takes 20 bytes, so the extra byte moves the names to offset 21, where wide
    // characters are not aligned and cannot be read directly as wchar_t.
    const std::string block = MakeDropBlock({L"C:\\a"}).insert(sizeof(DROPFILES), "?");
    EXPECT_EQ(Read(CF_HDROP, WithNumberAt(block, 0, sizeof(DROPFILES) + 1)), S_OK);
    EXPECT_THAT(m_files, ElementsAre(L"C:\\a"));
}

TEST_F(DataObject, RefusesDroppedNamesThatLeaveTheirBlock)
{
    for (const bool wide : {true, false}) {
        const std::string block = MakeDropBlock({L"C:\\a", L"C:\\b"}, wide);
        // Even the block lacking just its last byte is refused, because the closing empty name is
        // then incomplete.
        for (std::size_t length = 0; length < block.size(); ++length) {
            ExpectMalformed(CF_HDROP, block.substr(0, length));
        }
        // Offsets 0 and 4 point into the header, the block's size points just past its end, and
        // the largest ones would overflow if added to carelessly.
        for (const UINT start : {0U, 4U, static_cast<UINT>(block.size()), 0x7fffffffU, UINT_MAX}) {
            ExpectMalformed(CF_HDROP, WithNumberAt(block, 0, start));
        }
    }
    EXPECT_EQ(m_log.Count(L"Checking locked memory"), 2);
}

TEST_F(DataObject, NamesTheComputerWithoutALanguage)
{
    EXPECT_EQ(Read(IdListFormat(), GetBlock(SelectItems({kComputerFolder}).Get(), IdListFormat())), S_OK);
    EXPECT_THAT(m_files, ElementsAre(L"<no language>"));
}

TEST_F(DataObject, RefusesIdListsThatLeaveTheirBlock)
{
    // A count of 1, two offsets, the desktop's empty list, and the item's list.
    const IdList item = ParseIdList(InSandbox());
    const std::string block = BytesOf(std::to_array<UINT>({1, 12, 14})) + BytesOf(USHORT{0}) +
                              std::string(reinterpret_cast<const char*>(item.get()), ILGetSize(item.get()));

    for (std::size_t length = 0; length < block.size(); ++length) {
        ExpectMalformed(IdListFormat(), block.substr(0, length));
    }
    // These are the count, the two offsets and the first item's size. That size is 16 bits wide,
    // so at 14 the low half of 0x4000ffff makes an item of 65535 bytes.
    for (const std::size_t field : {0U, 4U, 8U, 14U}) {
        for (const UINT number : {static_cast<UINT>(block.size()), 0x4000ffffU, UINT_MAX}) {
            ExpectMalformed(IdListFormat(), WithNumberAt(block, field, number));
        }
    }
    // An item's size includes its own two bytes, so 1 is too small and could not lead on to a next
    // item.
    ExpectMalformed(IdListFormat(), WithNumberAt(block, 14, 1));

    EXPECT_EQ(Read(IdListFormat(), block), S_OK);
    EXPECT_THAT(m_files, ElementsAre(InSandbox()));
}

TEST_F(DataObject, ChecksEveryListFromItsOwnStartThoughListsOverlap)
{
    const IdList item = ParseIdList(InSandbox());
    const std::string items(reinterpret_cast<const char*>(item.get()), ILGetSize(item.get()));
    // Both entries point to the same list at 2, which is allowed and gives the same name twice.
    EXPECT_EQ(Read(IdListFormat(), MakeIdListBlock({0, 2, 2}, BytesOf(USHORT{0}) + items)), S_OK);
    EXPECT_THAT(m_files, ElementsAre(InSandbox(), InSandbox()));
    m_files = {L"old"};

    // The desktop's empty list, then a list of one item of 6 bytes whose 4 bytes of data read as other sizes:
    // from most of the offsets inside it, a list leaves the block or has an item too short.
    std::string lists;
    for (const USHORT word : std::to_array<USHORT>({0, 6, 0xffff, 1, 0})) {
        lists += BytesOf(word);
    }
    // Read from 1 the size is 0x0600, from 3 0xff00, from 4 0xffff and from 5 0x01ff, all beyond
    // the block. From 6 it is 1, which is too short, and at 9 a single byte is left.
    for (const UINT start : {1U, 3U, 4U, 5U, 6U, 9U}) {
        SCOPED_TRACE(start);
        ExpectMalformed(IdListFormat(), MakeIdListBlock({0, 2, start}, lists));
        // The bad start now stands between two good ones, so checking just the first or last list
        // would not be enough.
        ExpectMalformed(IdListFormat(), MakeIdListBlock({2, 0, start, 2}, lists));
    }
}

TEST_F(DataObject, FailsWithNeitherFormat)
{
    EXPECT_EQ(Read(CF_TEXT, "text"), DV_E_FORMATETC);
    EXPECT_EQ(m_log.Count(L"Getting shell id list"), 1);
}

} // namespace
