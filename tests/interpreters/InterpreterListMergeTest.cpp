/*
 * Merges two interpreter lists and checks the names, settings and object identity that result.
 * OverrideWith lays stored entries over those of the plug-ins, so the user's settings win, and it
 * falls back on file types where a stored name is gone. UpdateFrom instead adapts which entries a
 * list has and leaves the settings of those that stay. OverrideWith works through the stored list
 * in name order, so its outcome doesn't depend on the order in which that list was filled.
 */
#include "interpreters/Fixtures.h"
#include "support/Allocations.h"

#include <gmock/gmock.h>

namespace {

TEST(InterpreterListMerge, OverrideKeepsTheUsersChoicesAndTakesTheRestFromThePlugIn)
{
    const auto list = MakeList({{L"zIP", L"cab", L"new"}, {L"Other"}});
    const InterpreterPtr storedZip = MakeWithAllFieldsSet();
    CConfigInterpreterList stored;
    stored.Add(storedZip);

    ASSERT_EQ(list->OverrideWith(stored), S_OK);

    // File types and the switches set below come from the stored entry. The name's spelling, the
    // type and the rest come from the plug-in: AllowIFilter, for one, is off in the stored entry
    // but back at its default here.
    const InterpreterPtr expected = Make({L"zIP", L"zip,jar", L"new", true});
    expected->SetSafeMode(true);
    expected->SetUseISFilter(true);
    expected->SetSearchBinary(false);
    expected->SetExpensive(true);
    EXPECT_EQ(storedZip->GetXml(true), expected->GetXml(true));
    // The stored object itself takes the plug-in's place in the list, so both lists now share it.
    EXPECT_EQ(EntryFor(*list, L"jar"), storedZip);
    EXPECT_EQ(DisplayNames(*list), (Names{L"zIP", L"Other"}));
}

TEST(InterpreterListMerge, OverrideHandsARemovedInterpretersChoicesToThoseWithItsFileTypes)
{
    const auto list = MakeList({{L"Default", L"pdf,new", L"defaultinterpreter"},
                                {L"Pdf", L"pdf"},
                                {L"Second", L"pdf"},
                                {L"Office", L"doc,xls"},
                                {L"Zip", L"zip", L"", true}});
    const auto stored = MakeList({{L"1", L"pdf", L"ifilter", true},
                                  {L"2", L"doc", L"ifilter", true},
                                  {L"3", L"zip", L"compositefile", false},
                                  {L"4", L"new,new", L"textconverter", true},
                                  {L"5", L"old", L"ifilter", false}});

    ASSERT_EQ(list->OverrideWith(*stored), S_OK);

    // The default interpreter doesn't count as handling a file type. It lists "new", yet NEW is
    // added for it, once although the choice names it twice. The inactive choice for "old" adds
    // nothing.
    EXPECT_EQ(DisplayNames(*list), (Names{L"Default", L"Pdf", L"Second", L"Office", L"Zip", L"NEW"}));
    const struct {
        const wchar_t* name;
        bool active;
        // The first entry with the file type, Pdf, gets the choice and Second doesn't. Office,
        // which handles xls besides doc, is switched on but doesn't get the IFilter setting.
        bool useISFilter;
    } outcomes[] = {{L"Default", false, false}, {L"Pdf", true, true},   {L"Second", false, false},
                    {L"Office", true, false},   {L"Zip", false, false}, {L"NEW", true, true}};
    for (const auto& [name, active, useISFilter] : outcomes) {
        InterpreterPtr entry;
        ASSERT_TRUE(list->FindByDisplayName(name, &entry));
        EXPECT_EQ(entry->IsActive(), active) << name;
        EXPECT_EQ(entry->UseISFilter(), useISFilter) << name;
    }
}

TEST(InterpreterListMerge, OverrideSeesTheFileTypesOfEntriesMergedBeforeInNameOrder)
{
    const auto list = MakeList({{L"A", L"lost"}, {L"Next", L"lost"}});
    // In name order "a" comes first and gives A the file type "gained" in place of "lost". Then
    // "z" finds Next for "lost" and A for "gained". With "z" first, "gained" would have no entry
    // yet and one would be added.
    const auto stored = MakeList({{L"z", L"lost,gained", L"", true}, {L"a", L"gained"}});

    ASSERT_EQ(list->OverrideWith(*stored), S_OK);

    EXPECT_EQ(DisplayNames(*list), (Names{L"A", L"Next"}));
    EXPECT_TRUE(EntryFor(*list, L"gained")->IsActive());
    EXPECT_TRUE(EntryFor(*list, L"lost")->IsActive());
}

TEST(InterpreterListMerge, UpdateChangesTheMembershipButNoSettings)
{
    const auto list = MakeList({{L"Kept", L"kept", L"", true}, {L"Dropped"}});
    const auto other = MakeList({{L"z", L"z"}, {L"Kept", L"changed"}, {L"a"}, {L"a"}});

    ASSERT_EQ(list->UpdateFrom(*other), S_OK);
    // Kept stays in front with its own file types, and the newcomers follow in name order, with
    // the doubled "a" taken once.
    EXPECT_EQ(DisplayNames(*list), (Names{L"Kept", L"a", L"z"}));
    EXPECT_TRUE(EntryFor(*list, L"kept")->IsActive());
    // Newcomers are copies, so later changes to one list don't reach the other.
    EXPECT_NE(EntryFor(*list, L"z"), EntryFor(*other, L"z"));
    EXPECT_EQ(DisplayNames(*other), (Names{L"z", L"Kept", L"a", L"a"}));

    ASSERT_EQ(list->UpdateFrom(*MakeList({})), S_OK);
    EXPECT_EQ(list->GetCount(), 0);
}

// Laying a list over itself visits it in name order, which sorts it, and changes no entry.
TEST(InterpreterListMerge, MergingAListWithItselfOnlySortsItByName)
{
    // "b" and "B" are the same name but for case, so a merge that paired entries carelessly would
    // drop one or mix up their settings.
    const std::vector<Description> descriptions{{L"b", L"one"}, {L"B", L"two", L"", true}, {L"a"}};
    const auto list = MakeList(descriptions);
    const Names before = DisplayNames(*list);
    EXPECT_EQ(list->UpdateFrom(*list), S_OK);
    EXPECT_EQ(DisplayNames(*list), before);

    const auto visited = MakeList(descriptions);
    InterpreterPtr first;
    // Called for its side effect: access by index sorts the list.
    ASSERT_EQ(visited->GetAt(0, &first), S_OK);
    EXPECT_EQ(list->OverrideWith(*list), S_OK);
    EXPECT_EQ(DisplayNames(*list), (Names{L"a", L"b", L"B"}));
    EXPECT_EQ(StoredForm(*list), StoredForm(*visited));
}

TEST(InterpreterListMerge, WorkGrowsInProportionToTheLists)
{
    // Asking an entry for its name copies it, so allocations count the look-ups by name.
    const auto allocationsFor = [](int count) {
        // This name sorts before "removed", so the entry takes over all the "own" file types
        // before the other choices look for them. Each of those then finds one type here and has
        // one interpreter added for its "new" type, which gives count + 1 entries.
        std::vector<Description> descriptions{{L"a plug-in", L"", L"", true}};
        for (int i = 0; i < count; ++i) {
            const std::wstring owned = L"own" + std::to_wstring(i) + L",";
            const std::wstring unowned = L"new" + std::to_wstring(i);
            descriptions.front().fileTypes += owned;
            descriptions.push_back({L"removed " + unowned, owned + unowned, L"ifilter", true});
        }
        const auto stored = MakeList(descriptions);
        const auto list = MakeList({{L"a plug-in"}});

        const AllocationWatch allocations;
        EXPECT_EQ(list->OverrideWith(*stored), S_OK);
        EXPECT_EQ(list->GetCount(), count + 1);
        EXPECT_EQ(list->UpdateFrom(*stored), S_OK);
        EXPECT_EQ(list->GetCount(), count + 1);
        return allocations.Count();
    };
    // Ten times the entries may cost little more than ten times the allocations. Comparing each
    // entry with each other one would cost about a hundred times as many.
    EXPECT_LT(allocationsFor(2000), 11 * allocationsFor(200));
}

} // namespace
