/*
 * Tests how the list of search filters is loaded from a configuration document, changed and saved
 * back. The list is stored as one string in that document, and the string is itself the XML of a
 * nested document, so texts pass through two layers of escaping. Helpers flatten filters into
 * tuples, which lets whole lists be compared at once. Further cases cover the built-in defaults,
 * damaged or oversized lists, the modified flags and running out of memory.
 */
#include "support/Allocations.h"
#include "support/LanguageFixture.h"

#include <fennick/ResultCodes.h>
#include <fennick/SearchFilters.h>

#include <gmock/gmock.h>

#include <functional>

using namespace INTERNAL_IFC;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// Description, value, expression kind, type, active.
using Fields = std::tuple<std::wstring, std::wstring, int, int, bool>;

Fields FieldsOf(ISearchFilter& filter)
{
    return {filter.GetDescription(), filter.GetValue(), filter.GetExpr(), filter.GetType(),
            filter.IsActive()};
}

// Reads until GetAt gives null and then compares with GetCount, so a null entry in the middle of a
// list shows up as a failure instead of a short result.
std::vector<Fields> FieldsOf(ISearchFilterList& list)
{
    std::vector<Fields> fields;
    while (const auto filter = list.GetAt(static_cast<int>(fields.size()))) {
        fields.push_back(FieldsOf(*filter));
    }
    EXPECT_EQ(list.GetCount(), std::ssize(fields));
    return fields;
}

std::shared_ptr<IConfigDataMgr> BlankDocument()
{
    std::shared_ptr<IConfigDataMgr> document;
    CONFIGLIB::CreateBlankConfigDataMgr(&document);
    return document;
}

std::shared_ptr<ISearchFilter> BlankFilter()
{
    std::shared_ptr<ISearchFilter> filter;
    EXPECT_EQ(CONFIGLIB::CreateBlankSearchFilter(&filter), S_OK);
    return filter;
}

class SearchFilters : public LanguageFixture {
protected:
    // Success is expected even for a damaged list, which is read as an empty one, so callers can
    // use the pointer without a check.
    std::shared_ptr<ISearchFilterList> LoadList()
    {
        std::shared_ptr<ISearchFilterList> list;
        EXPECT_EQ(CONFIGLIB::LoadSearchFilterList(config, &list), S_OK);
        return list;
    }

    std::shared_ptr<ISearchFilterList> LoadListFrom(const std::wstring& stored)
    {
        config->SetString(L"PersistentFilters", L"List", stored);
        return LoadList();
    }

    // One document holds the list's text; the other is used to compose such a text item by item.
    const std::shared_ptr<IConfigDataMgr> config = BlankDocument();
    const std::shared_ptr<IConfigDataMgr> nested = BlankDocument();
};

TEST_F(SearchFilters, WithoutAStoredListTheBuiltInOnesAreOffered)
{
    Load(MainTable(
        "<res id='37' text='a'/><res id='38' text='b'/><res id='40' text='c'/><res id='42' text='d'/>"
        "<res id='914' text='e'/><res id='899' text='f'/>"));

    const auto list = LoadList();
    // Descriptions are taken from the language when the list is built. Removing the language
    // afterwards leaves "a" to "f" in place, while a list loaded later gets the placeholder text.
    g_LanguageMgr.Replace(nullptr);

    EXPECT_THAT(FieldsOf(*list),
                ElementsAre(Fields{L"a", L"-\\\\(\\.svn|\\.hg|\\.git|cvs)\\\\", 2, 0, false},
                            Fields{L"b", L"!$(ProgramFiles);!$(ProgramFilesx86)", 1, 0, false},
                            Fields{L"c", L"!$(WindowsFolder)", 1, 0, false},
                            Fields{L"d", L"-recycle", 1, 0, false},
                            Fields{L"e", L"NOT:*.exe;*.dll;*.sys", 4, 1, false},
                            Fields{L"f", L"NOT:<~$", 4, 1, false}));
    // The built-in list counts as modified because nothing is stored yet, although its filters do
    // not and the document has not been touched.
    EXPECT_TRUE(list->IsModified());
    EXPECT_FALSE(list->GetAt(0)->IsModified());
    EXPECT_FALSE(config->IsModified());
    EXPECT_EQ(LoadList()->GetAt(0)->GetDescription(), L"<no language>");
}

TEST_F(SearchFilters, ASavedListComesBackThroughTheDocumentsText)
{
    const auto list = LoadList();
    // The pointer stays tied to its filter while positions move. Removing 0 shifts it from 1 to 0,
    // the blank filter then replaces what is now at 1, and the clone is added as number 5.
    const auto edited = list->GetAt(1);
    edited->SetActive(true);
    // Outer spaces, quotes, an entity and the end mark of a CDATA section would each be lost or
    // changed if one layer were not escaped properly.
    edited->SetDescription(L" caf\u00e9 \"<&amp;>\" ]]> ");
    edited->SetExpr(-5);
    list->Remove(0);
    list->Replace(1, BlankFilter());
    list->Add(edited->Clone());

    ASSERT_EQ(CONFIGLIB::SaveSearchFilterList(config, list), S_OK);
    // Replacing the document by its own text makes the list go through real parsing instead of
    // being read from values still in memory.
    ASSERT_EQ(config->ReplaceXmlW(config->GetXmlW()), S_OK);

    EXPECT_FALSE(list->IsModified());
    const auto loaded = LoadList();
    EXPECT_EQ(FieldsOf(*loaded), FieldsOf(*list));
    EXPECT_EQ(FieldsOf(*loaded->GetAt(0)), FieldsOf(*edited));
    EXPECT_EQ(FieldsOf(*loaded->GetAt(1)), Fields(L"", L"", 1, 0, false));
    EXPECT_EQ(FieldsOf(*loaded->GetAt(5)), FieldsOf(*edited));
    EXPECT_FALSE(loaded->IsModified());
}

TEST_F(SearchFilters, AnEmptiedListStaysEmpty)
{
    const auto list = LoadList();
    list->LoadXml(L"");
    EXPECT_FALSE(list->IsModified());

    // Saving an empty list has to leave a trace in the document, since a document without a list
    // would bring the built-in filters back.
    CONFIGLIB::SaveSearchFilterList(config, list);

    EXPECT_EQ(LoadList()->GetCount(), 0);
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(SearchFilters, StoredItemsAreReadByNameAndMissingOnesAreZero)
{
    // With a size of 3, F1 is missing and reads as zeros and empty texts, and F3 is ignored. The
    // active value 5 becomes true and the type 7 becomes 1, but the expression kind is kept as
    // stored.
    nested->SetInt(L"SF", L"size", 3);
    nested->SetInt(L"F0", L"active", 5);
    nested->SetInt(L"F0", L"expr", 4);
    nested->SetInt(L"F0", L"type", 7);
    nested->SetString(L"F0", L"descr", L"name");
    nested->SetString(L"F0", L"val", L"*.tmp");
    nested->SetString(L"F2", L"val", L"alone");
    nested->SetString(L"F3", L"val", L"beyond the size");

    EXPECT_THAT(FieldsOf(*LoadListFrom(nested->GetXmlW())),
                ElementsAre(Fields{L"name", L"*.tmp", 4, 1, true}, Fields{L"", L"", 0, 0, false},
                            Fields{L"", L"alone", 0, 0, false}));
}

TEST_F(SearchFilters, ADamagedListIsLoggedAndReadAsEmpty)
{
    EXPECT_EQ(LoadListFrom(L"<cut")->GetCount(), 0);
    EXPECT_FALSE(log.Lines().empty());

    // 100001 is one above the largest size accepted. 0x100000001 would pass as 1 if it were cut to
    // 32 bits before the check, so the log must show the full number.
    for (const std::int64_t size : {-1LL, 100001LL, 0x7fffffffLL, 0x100000001LL}) {
        log.Clear();
        nested->SetInt64(L"SF", L"size", size);

        const auto list = LoadListFrom(nested->GetXmlW());

        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_FALSE(list->IsModified());
        EXPECT_THAT(log.Lines(),
                    ElementsAre(testing::HasSubstr(L"search filters: " + std::to_wstring(size))));
    }
}

TEST_F(SearchFilters, AListTooLongToLoadIsNotSaved)
{
    nested->SetInt(L"SF", L"size", 100000);
    const auto list = LoadListFrom(nested->GetXmlW());
    // One more filter makes 100001, which could not be loaded again. Saving refuses it, keeps the
    // list marked as modified and leaves the stored 100000 in place.
    list->Add(BlankFilter());

    EXPECT_EQ(CONFIGLIB::SaveSearchFilterList(config, list), CP_E_INVALID_DATA);

    EXPECT_TRUE(list->IsModified());
    EXPECT_EQ(LoadList()->GetCount(), 100000);
}

TEST_F(SearchFilters, EvenAChangeWithoutEffectMarksTheListAsModified)
{
    const auto list = LoadList();
    const auto before = FieldsOf(*list);
    // This filter belongs to the list, so a setter called on it has to mark the list as modified
    // too, even when the value stays the same.
    const auto last = list->GetAt(5);
    const std::function<void()> changes[] = {
        [&] { list->Remove(-1); },
        [&] { list->Remove(6); },
        [&] { list->Replace(6, BlankFilter()); },
        [&] { list->Replace(0, nullptr); },
        [&] { list->Add(list->GetAt(-1)); },
        [&] { last->SetActive(last->IsActive()); },
        [&] { last->SetDescription(last->GetDescription()); },
        [&] { last->SetValue(last->GetValue()); },
        [&] { last->SetExpr(last->GetExpr()); },
        [&] { last->SetType(last->GetType()); },
    };
    for (const auto& change : changes) {
        // Cleared before each change, so that the flag seen afterwards comes from that change
        // alone.
        list->ClearModified();
        ASSERT_FALSE(list->IsModified());

        change();

        EXPECT_TRUE(list->IsModified()) << "change " << &change - changes;
        EXPECT_EQ(FieldsOf(*list), before);
    }
    EXPECT_TRUE(last->Clone()->IsModified());
}

TEST(SearchFilterMemory, RunningOutOfItNeverLooksLikeAShorterList)
{
    const auto config = BlankDocument();
    std::shared_ptr<ISearchFilterList> stored;
    CONFIGLIB::LoadSearchFilterList(config, &stored);
    // Stored first, so that the loop below reads a saved list and does not build the default one.
    CONFIGLIB::SaveSearchFilterList(config, stored);

    // Fails allocation 0, then 1, and so on. Each load must either throw bad_alloc or deliver the
    // complete list, and the loop ends with the first load that finishes before its failing
    // allocation is reached.
    for (std::size_t allocation = 0;; ++allocation) {
        std::shared_ptr<ISearchFilterList> list;
        FailingAllocation failure(allocation);
        try {
            CONFIGLIB::LoadSearchFilterList(config, &list);
        } catch (const std::bad_alloc&) {
            continue;
        }
        // Disarmed before the comparison, because building the field lists allocates memory as
        // well.
        const bool failed = failure.Disarm();
        ASSERT_EQ(FieldsOf(*list), FieldsOf(*stored)) << allocation;
        if (!failed) {
            break;
        }
    }
}

} // namespace
