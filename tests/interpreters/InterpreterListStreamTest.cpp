/*
 * Writes interpreter lists to streams and reads them back, whole and damaged. The stored form is a
 * count followed by entries, each a size and that many bytes of compact XML in UTF-8. Loading
 * replaces the list's contents and tells two kinds of damage apart: an entry that can't be used is
 * skipped with a message, while a count or size that is cut off makes the load fail. Sizes are
 * checked against a limit on both sides, so that what is saved can be loaded again.
 */
#include "interpreters/Fixtures.h"
#include "runtime/Encoding.h"
#include "stream/FileStream.h"
#include "stream/MemStream.h"
#include "support/Allocations.h"
#include "support/CapturedLog.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <climits>

namespace {

// In bytes of UTF-8, not characters, and still allowed itself.
constexpr std::size_t kMaxEntrySize = 102400;
constexpr wchar_t kSkipped[] = L"Failed to load config from stream, ignoring...";

HRESULT Load(CConfigInterpreterList& list, const std::string& stored)
{
    CMemStream stream(CT_BYTELIST(stored.begin(), stored.end()));
    return list.LoadFromStream(&stream);
}

TEST(InterpreterListStream, StoresACountAndSizedEntriesInListOrder)
{
    const InterpreterPtr zip = MakeWithAllFieldsSet();
    // The accented letter takes two bytes in UTF-8, so a size that counted characters would be one
    // too small.
    const InterpreterPtr accented = Make({L"Caf\u00e9"});
    CConfigInterpreterList list;
    list.Add(zip);
    list.Add(accented);

    const std::string stored = StoredForm(list);
    EXPECT_EQ(stored, StoredNumber(2) + StoredEntry(ToUtf8(zip->GetXml(true))) +
                          StoredEntry(ToUtf8(accented->GetXml(true))));

    const auto loaded = MakeList({{L"Replaced"}});
    EXPECT_EQ(Load(*loaded, stored), S_OK);
    EXPECT_EQ(StoredForm(*loaded), stored);
}

TEST(InterpreterListStream, KeepsWhatItCanOfADamagedList)
{
    const std::string a = StoredEntry("<ic><dn v='a'/></ic>");
    const std::string b = StoredEntry("<ic><dn v='b'/></ic>");
    const std::string three = StoredNumber(3);
    // The element takes 5 bytes and the spaces 102396, which makes 102401, one more than allowed.
    const std::string oversized = StoredEntry("<ic/>" + std::string(kMaxEntrySize - 4, ' '));
    // Serves as a count in one case and as an entry's size in another.
    const std::string endless = StoredNumber(INT_MAX);
    const wchar_t* badSize = L"Checking input size";
    const wchar_t* badText = L"Loading interpreter's config";
    const struct {
        const char* damage;
        std::string stored;
        HRESULT result;
        Names names;
        const wchar_t* step;
    } cases[] = {
        {"cut count", "abc", CP_E_SHORT_READ, {}, L"Reading config count"},
        {"huge count", endless + a, CP_E_SHORT_READ, {L"a"}, L"Reading size of next config"},
        {"bad XML", three + a + StoredEntry("<ic>") + b, S_OK, {L"a", L"b"}, badText},
        {"cut text", three + a + b + b.substr(0, 9), S_OK, {L"a", L"b"}, badText},
        {"empty entry", three + a + StoredEntry("") + b, S_OK, {L"a", L"b"}, badSize},
        {"oversized entry", three + a + oversized + b, S_OK, {L"a", L"b"}, badSize},
        {"size past the end", three + a + endless + b, S_OK, {L"a"}, badSize},
        {"negative size", endless + a + StoredNumber(-4) + b, S_OK, {L"a"}, badSize},
    };
    // An oversized entry whose bytes are all there can be stepped over, so "b" is still read. A
    // negative size, or one past the end, gives no place to go on from, so loading stops there but
    // keeps "a" and succeeds.
    for (const auto& [damage, stored, result, names, step] : cases) {
        SCOPED_TRACE(damage);
        const CapturedLog log;
        const auto list = MakeList({{L"Replaced"}});
        EXPECT_EQ(Load(*list, stored), result);
        EXPECT_EQ(DisplayNames(*list), names);
        // A successful case has one damaged entry and so one message. In the failing ones the
        // stream ends before an entry could be skipped.
        EXPECT_EQ(log.Count(kSkipped), SUCCEEDED(result) ? 1 : 0);
        EXPECT_EQ(log.Count(step), 1);
    }
}

TEST(InterpreterListStream, ReadsNoEntriesForANegativeCount)
{
    CConfigInterpreterList list;
    // The entry after the count stays unread, and the lowest number mustn't turn into a huge
    // count.
    EXPECT_EQ(Load(list, StoredNumber(INT_MIN) + StoredEntry("<ic/>")), S_OK);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(InterpreterListStream, SurvivesACutOrChangeAtEveryByte)
{
    const std::string intact =
        StoredForm(*MakeList({{L"a", L"doc,rtf", L"textconverter", true}, {L"b", L"zip"}}));
    for (std::size_t at = 0; at < intact.size(); ++at) {
        // Starts with the list cut off before this byte, then adds copies in which the byte is
        // changed.
        std::vector<std::string> variants{intact.substr(0, at)};
        for (const char byte : {'\0', '\x01', '\x7f', '\xff', '<', '"'}) {
            variants.emplace_back(intact)[at] = byte;
        }
        for (const std::string& stored : variants) {
            const AllocationWatch allocations;
            CConfigInterpreterList list;
            ASSERT_THAT(Load(list, stored), testing::AnyOf(S_OK, CP_E_SHORT_READ)) << at;
            ASSERT_LE(list.GetCount(), 2) << at;
            // The limit allows for one entry of the largest size plus a share for the list itself.
            // Reserving memory by a damaged count or size would go beyond it.
            ASSERT_LT(allocations.PeakBytes(), kMaxEntrySize + 50 * intact.size()) << at;
        }
    }
}

TEST(InterpreterListStream, WritesOnlyEntriesThatItCanReadBack)
{
    const InterpreterPtr entry = Make({});
    CConfigInterpreterList list;
    list.Add(entry);
    // Measured while the name is still empty, so that this name brings the XML to exactly the
    // limit.
    const std::wstring largest(kMaxEntrySize - entry->GetXml(true).size(), L'x');

    entry->SetDisplayName(largest);
    CConfigInterpreterList loaded;
    EXPECT_EQ(Load(loaded, StoredForm(list)), S_OK);
    EXPECT_EQ(loaded.GetCount(), 1);

    // The first is one byte too long, though no character too long.
    for (const std::wstring& name : {largest.substr(1) + L"\u00e9", std::wstring(L"a\0b", 3)}) {
        entry->SetDisplayName(name);
        CMemStream stream;
        EXPECT_EQ(list.SaveToStream(&stream), CP_E_INVALID_DATA);
    }
}

TEST(InterpreterListStream, PassesOnTheFailuresOfItsStream)
{
    const CapturedLog log;
    std::shared_ptr<INTERNAL_IFC::IFileStream> unopened;
    ASSERT_EQ(CreateFileStream(&unopened), S_OK);
    // The pointer doesn't own the stream, so the shared pointer above must outlive its use.
    auto* stream = dynamic_cast<INTERNAL_IFC::IQXStream*>(unopened.get());

    CConfigInterpreterList list;
    // The stream's own code comes through, not the one for a short read.
    EXPECT_EQ(list.SaveToStream(stream), CP_E_FILE_NOT_OPEN);
    EXPECT_EQ(list.LoadFromStream(stream), CP_E_FILE_NOT_OPEN);
    EXPECT_EQ(log.Count(L"Writing config count"), 1);
    EXPECT_EQ(log.Count(L"Reading config count"), 1);
}

TEST(InterpreterListStream, DoesNotTakeAHugeFileSizeForItsLowBits)
{
    const std::string xml = "<ic/>";
    CMemStream stream(CT_BYTELIST(xml.begin(), xml.end()));
    // Cut to 32 bits this size would be 5, exactly the length of the XML, and the entry would
    // load.
    EXPECT_EQ(CConfigInterpreterList().AddFromStream(&stream, 0x1'0000'0000 + std::ssize(xml)),
              CP_E_INVALID_DATA);
}

} // namespace
