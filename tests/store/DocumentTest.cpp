#include "store/Documents.h"
#include "support/Process.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ranges>

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using namespace std::string_literals;

namespace {

TEST(Document, ReadsGiveTheDefaultOnlyWhereTheItemCannotAnswer)
{
    CDataMgr document;
    document.SetInt(L"s", L"minus", -1);
    document.SetInt64(L"s", L"big", 1LL << 32);
    document.SetString(L"s", L"text", L"5\0hidden"s);
    document.SetString(L"s", L"empty", L"");

    EXPECT_EQ(document.GetInt(L"S", L"minus", 7), 7);
    EXPECT_EQ(document.GetInt64(L"s", L"minus", 7), -1);
    EXPECT_EQ(document.GetInt(L"s", L"big", 7), 0);
    EXPECT_TRUE(document.GetBool(L"s", L"big", false));
    EXPECT_EQ(document.GetInt(L"s", L"text", 7), 0);
    EXPECT_EQ(document.GetString(L"s", L"text", L"default"), L"5");
    EXPECT_EQ(document.GetString(L"s", L"minus", L"default"), L"default");
    EXPECT_EQ(document.GetItemType(L"s", L"empty"), CONFIG_ITEM_NUMBER);
    EXPECT_EQ(document.GetString(L"s", L"empty", L"default"), L"default");
    EXPECT_THAT(*document.GetBinary(L"s", L"minus"), IsEmpty());
    EXPECT_FALSE(document.SectionExists(L"S"));
}

TEST(Document, AskingABinaryItemForItsTextMakesItAString)
{
    CDataMgr document;
    document.SetBinaryData(L"s", L"b", "abc", 3);
    document.ClearModified();

    EXPECT_EQ(document.GetString(L"s", L"b", L""), L"abc");
    EXPECT_EQ(document.GetItemType(L"s", L"b"), CONFIG_ITEM_STRING);
    EXPECT_EQ(document.GetBinary(L"s", L"b")->size(), 6U);
    EXPECT_TRUE(document.IsItemModified(L"s", L"b"));
}

TEST(Document, OnlyAChangeOfValueCountsAsAModification)
{
    const struct {
        const char* what;
        std::function<void(CDataMgr&)> action;
        bool modifies;
    } cases[] = {
        {"same number", [](auto& d) { d.SetInt(L"s", L"n", 5); }, false},
        {"same text", [](auto& d) { d.SetString(L"s", L"t", L"a"); }, false},
        {"same bytes as binary", [](auto& d) { d.SetBinaryData(L"s", L"t", "a\0", 2); }, false},
        {"removal", [](auto& d) { d.RemoveItem(L"s", L"n"); }, false},
        {"other number", [](auto& d) { d.SetInt(L"s", L"n", 6); }, true},
        {"other text", [](auto& d) { d.SetString(L"s", L"t", L"b"); }, true},
        {"text emptied", [](auto& d) { d.SetString(L"s", L"t", L""); }, true},
        {"text to number", [](auto& d) { d.SetInt(L"s", L"t", 0); }, true},
        {"new item", [](auto& d) { d.SetBool(L"s", L"new", false); }, true},
    };
    for (const auto& [what, action, modifies] : cases) {
        const auto document = Holding(5);
        document->SetString(L"s", L"t", L"a");
        document->ClearModified();
        action(*document);
        EXPECT_EQ(document->IsModified(), modifies) << what;
        EXPECT_EQ(document->IsSectionModified(L"s"), modifies) << what;
    }
}

TEST(Document, AStringListReplacesItsSection)
{
    const auto document = Holding(5);
    document->SetStringList(L"s", {L"x", L"", L"z"});
    document->SetBinaryData(L"s", L"b", "ab", 2);

    std::vector<std::wstring> out{L"stale"};
    document->GetStringList(L"s", out);
    EXPECT_THAT(out, UnorderedElementsAre(L"x", L"z"));
    document->GetItemNames(L"s", out);
    EXPECT_THAT(out, UnorderedElementsAre(L"item1", L"item2", L"item3", L"b"));
}

TEST(Document, ADateKeepsItsSecondsInASecondItem)
{
    CDataMgr document;
    EXPECT_EQ(document.GetDate(L"s", L"d", 1.5), 1.5);

    document.SetDate(L"s", L"d", 45000.75);
    EXPECT_NEAR(document.GetDate(L"s", L"d", 0), 45000.75, 1e-7);
    document.RemoveItem(L"s", L"d-ft");
    EXPECT_EQ(document.GetDate(L"s", L"d", 0), 45000.0);

    document.SetInt64(L"s", L"d-ft", -1);
    EXPECT_EQ(document.GetDate(L"s", L"d", 0), -657435.0);
    for (const DATE impossible : {std::nan(""), 1e300, -1e300}) {
        document.SetDate(L"s", L"d", impossible);
        EXPECT_EQ(document.GetDate(L"s", L"d", 1), 0.0);
    }
}

TEST(Document, DumpsEachKindOfItem)
{
    EXPECT_EQ(Holding(-1)->DumpToString(), L"s.n: 0xffffffffffffffff\r\n");
    CDataMgr document;
    document.SetBinaryData(L"s", L"n", "\x0a\xff", 2);
    EXPECT_EQ(document.DumpToString(), L"s.n: hex - 0aff\r\n");
    document.SetString(L"s", L"n", L"text");
    EXPECT_EQ(document.DumpToString(), L"s.n: text\r\n");
}

TEST(Document, ACloneHasTheContentAndFlagsButNoBinding)
{
    const auto original = Holding(1);
    ASSERT_EQ(original->SaveToFile(InSandbox(L"a.xml")), S_OK);
    original->SetInt(L"t", L"changed", 2);

    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> copy;
    ASSERT_EQ(CONFIGLIB::CopyConfigDataMgr(original, &copy), S_OK);
    EXPECT_EQ(copy->GetPath(), L"");
    EXPECT_FALSE(copy->IsSectionModified(L"s"));
    EXPECT_TRUE(copy->IsSectionModified(L"t"));

    copy->SetInt(L"s", L"extra", 9);
    EXPECT_TRUE(original->IsEqual(copy.get()));
    EXPECT_FALSE(copy->IsEqual(original.get()));
}

// Items are removed, retyped and added again, in and out of order, so that they move about inside their
// section.
TEST(Document, RemovalsAndChangesLeaveEveryOtherItemAsItWas)
{
    // Sections of a few items are searched in turn, larger ones through an index: these cross the line both
    // ways, and one is emptied and filled again.
    for (const int count : {3, 4, 5, 8, 9, 10, 200}) {
        SCOPED_TRACE(count);
        CDataMgr document;
        const std::wstring section = L"s" + std::to_wstring(count);
        // Each item's bytes, or its number in decimal, in the document's order: an item keeps its place when
        // it changes, and a removed item's place goes to the last one.
        std::vector<std::pair<std::wstring, std::string>> expected;
        const auto place = [&](const std::wstring& item) {
            return std::ranges::find(expected, item, &std::pair<std::wstring, std::string>::first);
        };
        const auto name = [](int i) { return (i % 3 == 0 ? L"n" : L"aLongItemName") + std::to_wstring(i); };
        const auto set = [&](int i, int kind) {
            const std::wstring text(static_cast<std::size_t>(i), L'x');
            const std::string odd = std::to_string(i) + "-odd";
            std::string value;
            if (kind % 3 == 0) {
                document.SetInt(section, name(i), i);
                value = std::to_string(i);
            } else if (kind % 3 == 1) {
                document.SetString(section, name(i), text);
                value.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
            } else {
                document.SetBinaryData(section, name(i), odd.data(), static_cast<int>(odd.size()));
                value = odd;
            }
            if (const auto found = place(name(i)); found != expected.end()) {
                found->second = value;
            } else {
                expected.emplace_back(name(i), value);
            }
        };
        const auto remove = [&](int i) {
            document.RemoveItem(section, name(i));
            if (const auto found = place(name(i)); found != expected.end()) {
                *found = std::move(expected.back());
                expected.pop_back();
            }
        };
        const auto check = [&](INTERNAL_IFC::IConfigDataMgr& copy) {
            std::vector<std::wstring> names;
            copy.GetItemNames(section, names);
            EXPECT_TRUE(std::ranges::equal(names, std::views::keys(expected)));
            for (const auto& [item, value] : expected) {
                const auto bytes = copy.GetBinary(section, item);
                const std::string held = copy.GetItemType(section, item) == CONFIG_ITEM_NUMBER
                                             ? std::to_string(copy.GetInt(section, item, -1))
                                             : std::string(bytes->begin(), bytes->end());
                EXPECT_EQ(held, value) << item;
            }
        };
        const auto checkAll = [&] {
            check(document);
            check(*document.Clone());
            CDataMgr reread;
            ASSERT_EQ(reread.LoadXml(document.GetXml()), S_OK);
            check(reread);
        };

        for (int i = 1; i <= count; ++i) {
            set(i, i);
        }
        for (const int i : {count, 1, count / 2, count - 1, 2}) {
            remove(i);
            checkAll();
        }
        for (int i = 3; i + 2 <= count; i += 7) {
            set(i, i + 1);
            remove(i + 2);
        }
        set(1, 1);
        set(2, 2);
        for (int i = count + 1; i <= count + 4; ++i) {
            set(i, i);
        }
        checkAll();

        while (!expected.empty()) {
            const std::wstring first = expected.front().first;
            document.RemoveItem(section, first);
            std::swap(expected.front(), expected.back());
            expected.pop_back();
        }
        for (int i = 1; i <= 9; ++i) {
            set(i, i + 2);
        }
        remove(4);
        checkAll();
    }
}

TEST(Document, ASectionRemovedOrClearedIsGoneForTheNextRead)
{
    CDataMgr document;
    document.SetInt(L"s", L"n", 1);
    document.SetInt(L"t", L"n", 2);
    EXPECT_EQ(document.GetInt(L"s", L"n", 0), 1);
    document.RemoveSection(L"s");
    EXPECT_EQ(document.GetInt(L"s", L"n", 7), 7);
    EXPECT_EQ(document.GetInt(L"t", L"n", 0), 2);

    document.SetInt(L"s", L"n", 3);
    EXPECT_EQ(document.GetInt(L"s", L"n", 0), 3);
    document.Clear();
    EXPECT_EQ(document.GetInt(L"s", L"n", 7), 7);
    EXPECT_EQ(document.ReplaceXmlW(L"<cfg ver='2'><section name='t'><m n='4'/></section></cfg>"), S_OK);
    EXPECT_EQ(document.GetInt(L"t", L"n", 7), 7);
    EXPECT_EQ(document.GetInt(L"t", L"m", 0), 4);
}

TEST(Document, CopiesAndComparesChosenItems)
{
    const auto source = Holding(1);
    source->SetString(L"s", L"t", L"1");
    source->SetBinaryData(L"s", L"b", "1", 1);
    const auto target = Blank();
    target->SetInt(L"s", L"t", 1);
    target->SetInt(L"s", L"gone", 1);
    target->SetInt(L"s", L"unlisted", 1);
    const ConfigItemList items{{L"s", L"n"}, {L"s", L"t"}, {L"s", L"b"}, {L"s", L"gone"}};

    EXPECT_FALSE(source->ItemsEqual({{L"s", L"t"}}, target.get()));
    EXPECT_EQ(target->CopyItemsFrom(items, source), S_OK);
    EXPECT_TRUE(source->ItemsEqual(items, target.get()));
    EXPECT_FALSE(target->ItemExists(L"s", L"gone"));
    EXPECT_TRUE(target->ItemExists(L"s", L"unlisted"));

    target->SetBinaryData(L"s", L"b", "2", 1);
    EXPECT_FALSE(source->ItemsEqual(items, target.get()));
}

TEST(Document, OperationsInOppositeDirectionsDoNotDeadlock)
{
    const std::array documents{Holding(1), Holding(1)};
    OnThreads(2, [&](int thread) {
        const auto& from = documents[thread == 0 ? 0 : 1];
        const auto& to = documents[thread == 0 ? 1 : 0];
        for (int i = 0; i < 5000; ++i) {
            from->CopyItemsTo({{L"s", L"n"}}, to.get());
            from->CopyAllTo(to);
            ASSERT_TRUE(from->IsEqual(to.get()));
        }
    });
}

} // namespace
