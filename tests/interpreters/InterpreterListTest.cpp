/*
 * Looks up, sorts and extends a list of interpreters in memory. The order of the entries decides
 * the answers, since a look-up takes the first match, and access by index changes that order by
 * sorting. Default interpreters are passed over when a list is asked about file types.
 */
#include "interpreters/Fixtures.h"

#include <gmock/gmock.h>

#include <climits>

namespace {

TEST(InterpreterList, SortsByDisplayNameOnlyWhenIndexed)
{
    const auto list = MakeList({{L"B"}, {L"a"}, {L"C"}});
    EXPECT_EQ(DisplayNames(*list), (Names{L"B", L"a", L"C"}));

    InterpreterPtr entry;
    ASSERT_EQ(list->GetAt(1, &entry), S_OK);
    // Sorting ignores case and gives a, B, C. By character codes it would be B, C, a, with C at
    // this index.
    EXPECT_EQ(entry->GetDisplayName(), L"B");
    EXPECT_EQ(DisplayNames(*list), (Names{L"a", L"B", L"C"}));

    const InterpreterPtr added = Make({L"0"});
    list->Add(added);
    // The added entry goes to the end, so the list has to be sorted again before this access finds
    // it in front.
    ASSERT_EQ(list->GetAt(0, &entry), S_OK);
    EXPECT_EQ(entry, added);
}

TEST(InterpreterList, RefusesAnIndexOutOfRange)
{
    const auto list = MakeList({{L"only"}});
    // With one entry, 1 is the first index past the end.
    for (const int index : {-1, 1, INT_MIN, INT_MAX}) {
        InterpreterPtr entry;
        EXPECT_EQ(list->GetAt(index, &entry), E_INVALIDARG) << index;
        EXPECT_EQ(entry, nullptr);
    }
}

TEST(InterpreterList, PassesOverTheUtf8DefaultInterpreter)
{
    CConfigInterpreterList list;
    // The caller gets a success although the list stays empty.
    EXPECT_EQ(list.Add(Make({kUtf8DefaultInterpreter})), S_OK);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(InterpreterList, FindsTheFirstEntryByEitherName)
{
    const auto list = MakeList({{L"Other"}, {L"Zip", L"first"}, {L"Zip", L"second"}});
    const InterpreterPtr first = EntryFor(*list, L"first");

    InterpreterPtr byUniqueName;
    EXPECT_EQ(list->FindByUniqueName(L"zip", &byUniqueName), S_OK);
    // Unique names are kept in lower case and compared exactly, so the capital letter prevents a
    // match. A miss leaves the pointer from the previous search in place.
    EXPECT_EQ(list->FindByUniqueName(L"Other", &byUniqueName), S_FALSE);
    EXPECT_EQ(byUniqueName, first);

    InterpreterPtr byDisplayName;
    EXPECT_TRUE(list->FindByDisplayName(L"zIP", &byDisplayName));
    // Case is ignored here, but the name must match as a whole.
    EXPECT_FALSE(list->FindByDisplayName(L"Othe", &byDisplayName));
    EXPECT_EQ(byDisplayName, first);
}

TEST(InterpreterList, AsksOnlyTheFirstEntryForAnExtension)
{
    const auto list = MakeList({{L"Default", L"zip,txt", L"defaultinterpreter", true},
                                {L"Text", L"cab", L"textconverter", true},
                                {L"Off", L"rar", L"compositefile", false},
                                {L"On", L"zip,cab,rar", L"compositefile", true}});

    EXPECT_TRUE(list->IsFileTypeEnabled(IsCompositeFileInterpreter, L"ZIP"));
    // Text answers for cab and is no composite file; Off answers for rar and is inactive. On
    // handles both but isn't asked. For txt there is just the default interpreter.
    for (const wchar_t* extension : {L"cab", L"rar", L"txt", L"unknown"}) {
        EXPECT_FALSE(list->IsFileTypeEnabled(IsCompositeFileInterpreter, extension)) << extension;
    }
    // Being inactive doesn't matter here, unlike in the question above.
    EXPECT_TRUE(list->HasFileType(L"rar"));
    EXPECT_FALSE(list->HasFileType(L"txt"));
}

TEST(InterpreterList, CountsOnlyActiveEntriesOfAKind)
{
    const auto list = MakeList({{L"Text", L"doc", L"textconverter"}, {L"Zip", L"zip", L"compositefile"}});
    // Switches one entry on and the other off in turn, so neither answer can come from the other
    // kind.
    for (const bool text : {false, true}) {
        EntryFor(*list, L"doc")->SetActive(text);
        EntryFor(*list, L"zip")->SetActive(!text);
        EXPECT_EQ(list->HasActiveTextExtractor(), text);
        EXPECT_EQ(list->HasActiveCompositeFile(), !text);
    }
}

TEST(InterpreterList, AddsAnIFilterInterpreterForAnExtensionWithoutEntry)
{
    const auto list = MakeList({{L"Default", L"xyz", L"defaultinterpreter"}});
    EXPECT_EQ(list->AddIFilterInterpreter(L"Xyz", true), S_OK);
    // The entry from the first call now handles the extension, so this one succeeds without adding
    // another or switching the first off.
    EXPECT_EQ(list->AddIFilterInterpreter(L"xyz", false), S_OK);

    const InterpreterPtr expected = Make({L"XYZ", L"xyz", L"ifilter", true});
    expected->SetUniqueName(L"{2fb04578-f3a5-440c-90b0-4e5940231381}_xyz");
    expected->SetUseISFilter(true);
    EXPECT_EQ(EntryFor(*list, L"xyz")->GetXml(true), expected->GetXml(true));
    EXPECT_EQ(list->GetCount(), 2);
}

} // namespace
