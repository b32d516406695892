/*
 * Loads, merges and saves the interpreter list of an installation laid out in a sandbox. Plug-in
 * XML files give the default list, the RegFileTypes setting adds IFilter interpreters, and the
 * bytes stored under Options and Interpreters hold the user's choices, which are laid over that
 * default. The fixture's helpers write these sources directly, so a test can damage them and then
 * compare the loaded list and the stored bytes. Loading leaves the stored bytes as they are,
 * except that a list which ends too early is emptied.
 */
#include "interpreters/InterpreterListMgr.h"

#include "interpreters/Fixtures.h"
#include "runtime/Encoding.h"
#include "runtime/Text.h"
#include "support/Allocations.h"
#include "support/CapturedLog.h"
#include "support/Installation.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace {

using ListPtr = std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>;

// Logged when a stored list is given up, so its count tells how often that happened.
constexpr wchar_t kGaveUp[] = L"Unable to load interpreter configuration from file. Using default list.";

std::wstring PluginPath(const std::wstring& fileName)
{
    return InSandbox(L"app\\plugin_cfg\\" + fileName);
}

std::string PluginXml(const Description& description)
{
    // Plug-in files hold the full form of the XML, unlike the stored list, whose entries use the
    // compact one.
    return ToUtf8(Make(description)->GetXml(false));
}

void InstallPlugin(const Description& description)
{
    // The file is named after the display name, so installing the same name again replaces the
    // plug-in.
    WriteBytes(PluginPath(description.name + L".xml"), PluginXml(description));
}

class InterpreterListMgr : public testing::Test {
protected:
    InterpreterListMgr()
    {
        // The members below are initialized before this body runs, so the log is already being
        // captured while the installation is laid out.
        InstallInSandbox();
        CONFIGLIB::CreateConfigInterpreterListMgr(&m_manager);
    }

    ListPtr Current()
    {
        // Reads the sources again on each call, so two calls give separate lists, and a change to
        // one shows in the next only after it is saved.
        ListPtr list;
        Require(CONFIGLIB::LoadCurrentConfigInterpreterList(m_config, &list) == S_OK,
                "loading the current list");
        return list;
    }

    void SetStoredBytes(const std::string& bytes)
    {
        // Goes past the checks that saving makes, so that damaged lists can be stored too.
        m_config->SetBinary(L"Options", L"Interpreters", CT_BYTELIST(bytes.begin(), bytes.end()));
    }

    std::string StoredBytes()
    {
        const auto bytes = m_config->GetBinary(L"Options", L"Interpreters");
        return {bytes->begin(), bytes->end()};
    }

    std::wstring RegFileTypes(bool force)
    {
        // A failed update is noted but doesn't end the test, so the value returned may then be the
        // one from before.
        EXPECT_EQ(m_manager->UpdateRegFileTypes(m_config, force), S_OK);
        return m_config->GetString(L"Filters", L"RegFileTypes", L"");
    }

    CapturedLog m_log;
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> m_config = MakeConfig();
    std::shared_ptr<INTERNAL_IFC::IConfigInterpreterListMgr> m_manager;
};

TEST_F(InterpreterListMgr, GivesEmptyListsForABareInstallationAndLeavesTheConfigurationAlone)
{
    ListPtr stored;
    ASSERT_EQ(CONFIGLIB::LoadStoredConfigInterpreterList(m_config, &stored), S_OK);
    EXPECT_EQ(stored->GetCount(), 0);
    EXPECT_EQ(Current()->GetCount(), 0);
    // Loading must not create the setting, or a mere look at the list would count as a choice of
    // the user.
    EXPECT_FALSE(m_config->ItemExists(L"Options", L"Interpreters"));
    EXPECT_THAT(m_log.Lines(), IsEmpty());
}

TEST_F(InterpreterListMgr, BuildsTheDefaultListFromPlugInsAndThenIFilterTypes)
{
    InstallPlugin({L"Zip", L"zip"});
    // This interpreter is passed over when it is added to a list, and the text file below isn't
    // XML by its name. Neither is an error.
    WriteBytes(PluginPath(L"utf8.xml"), PluginXml({kUtf8DefaultInterpreter}));
    WriteBytes(PluginPath(L"notes.txt"), "no plug-in");
    // A question mark gives an interpreter that is switched off. No IFilter interpreter is made
    // for zip, since a plug-in handles it already.
    m_config->SetString(L"Filters", L"RegFileTypes", L"?abc,zip,def");

    ListPtr list;
    ASSERT_EQ(m_manager->LoadDefaultList(m_config, &list), S_OK);
    EXPECT_EQ(DisplayNames(*list), (Names{L"Zip", L"ABC", L"DEF"}));
    EXPECT_FALSE(EntryFor(*list, L"abc")->IsActive());
    EXPECT_TRUE(EntryFor(*list, L"def")->IsActive());
}

TEST_F(InterpreterListMgr, FailsForOneBadPlugInWithoutTouchingTheStoredList)
{
    std::string largest = PluginXml({L"Large"});
    // Spaces after the root element are valid XML, so they bring the file to exactly 102400 bytes,
    // the most that is accepted. The first bad variant is one byte longer.
    largest.resize(102400, ' ');
    const std::wstring path = WriteBytes(PluginPath(L"plugin.xml"), largest);
    EXPECT_EQ(DisplayNames(*Current()), Names{L"Large"});

    const std::string stored = StoredForm(*Current());
    SetStoredBytes(stored);
    ListPtr list;
    for (const std::string& bad :
         {largest + " ", std::string(), largest.substr(0, 100), std::string("<other/>")}) {
        WriteBytes(path, bad);
        m_log.Clear();
        EXPECT_EQ(m_manager->LoadCurrentList(m_config, &list), CP_E_INVALID_DATA);
        EXPECT_EQ(m_log.Count(L"Adding new config"), 1);
    }

    // While the handle is held the file can't be opened, which is reported with another code than
    // bad contents.
    const UniqueHandle held = HoldFile(path);
    EXPECT_EQ(m_manager->LoadCurrentList(m_config, &list), CP_E_FILE_OPEN);
    EXPECT_EQ(m_log.Count(L"Trying to open config file"), 1);
    // No failed load above has set the list, so a caller never gets a part of one.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(StoredBytes(), stored);
}

TEST_F(InterpreterListMgr, KeepsTheUsersChoicesWhilePlugInsComeAndGo)
{
    InstallPlugin({L"Zip", L"zip"});
    InstallPlugin({L"Old", L"old"});
    const ListPtr list = Current();
    EntryFor(*list, L"zip")->SetActive(true);
    // The list is saved with both plug-ins present, so Old is still in the stored bytes after its
    // file is deleted.
    ASSERT_EQ(CONFIGLIB::SaveConfigInterpreterList(m_config, list, false), S_OK);

    ASSERT_TRUE(DeleteFileW(PluginPath(L"Old.xml").c_str()));
    InstallPlugin({L"New", L"new"});
    EXPECT_TRUE(EntryFor(*Current(), L"zip")->IsActive());

    ListPtr stored;
    ASSERT_EQ(CONFIGLIB::LoadStoredConfigInterpreterList(m_config, &stored), S_OK);
    // The load just before has merged the choices with the new set of plug-ins but hasn't written
    // the result back. Old's settings thus survive until an explicit update drops it.
    EXPECT_EQ(StoredForm(*stored), StoredForm(*list));
    ASSERT_EQ(CONFIGLIB::UpdateConfigInterpreterList(m_config, stored), S_OK);
    EXPECT_EQ(DisplayNames(*stored), (Names{L"Zip", L"New"}));
}

TEST_F(InterpreterListMgr, SavesTheWholeListOrNothing)
{
    const std::string before = StoredForm(*MakeList({{L"One"}, {L"Two"}}));
    // The name goes into both the display name and the unique name, which makes about 120000 bytes
    // and exceeds the limit for an entry. "Fine" comes first, so a save that wrote as it went
    // would leave a partial list.
    const ListPtr tooLarge = MakeList({{L"Fine"}, {std::wstring(60000, L'x')}});
    ListPtr blank;
    ASSERT_EQ(CONFIGLIB::CreateBlankConfigInterpreterList(&blank), S_OK);

    for (const bool writeNow : {false, true}) {
        SetStoredBytes(before);
        EXPECT_EQ(m_manager->SaveList(m_config, tooLarge, writeNow), CP_E_INVALID_DATA);
        EXPECT_EQ(StoredBytes(), before);
        EXPECT_EQ(m_manager->SaveList(m_config, blank, writeNow), S_OK);
        // A blank list is stored as a count of zero, which differs from an empty value.
        EXPECT_EQ(StoredBytes(), StoredNumber(0));
    }
}

TEST_F(InterpreterListMgr, GivesUpAStoredListOnlyWhenItEndsTooEarly)
{
    InstallPlugin({L"Zip", L"zip"});
    const std::string activeZip = StoredEntry("<ic><un v='zip'/><ft v='zip'/><a v='yes'/></ic>");

    // The count and sizes are intact here and just the XML of one entry is broken, so that entry
    // can be skipped and the next one still applies.
    const std::string withBadEntry = StoredNumber(2) + StoredEntry("<bad") + activeZip;
    SetStoredBytes(withBadEntry);
    EXPECT_TRUE(EntryFor(*Current(), L"zip")->IsActive());
    EXPECT_EQ(StoredBytes(), withBadEntry);

    // Two entries are promised and one follows. Although that one is readable, the list as a whole
    // is refused.
    SetStoredBytes(StoredNumber(2) + activeZip);
    ListPtr stored;
    EXPECT_EQ(CONFIGLIB::LoadStoredConfigInterpreterList(m_config, &stored), CP_E_SHORT_READ);
    EXPECT_EQ(stored, nullptr);
    // The default list stands in, so Zip is back to inactive.
    EXPECT_FALSE(EntryFor(*Current(), L"zip")->IsActive());
    EXPECT_EQ(m_log.Count(kGaveUp), 1);
    // Emptying the value keeps the next loads from failing again: no bytes at all load as an empty
    // list, without a message.
    EXPECT_EQ(StoredBytes(), "");

    m_log.Clear();
    EXPECT_EQ(Current()->GetCount(), 1);
    EXPECT_EQ(CONFIGLIB::LoadStoredConfigInterpreterList(m_config, &stored), S_OK);
    EXPECT_THAT(m_log.Lines(), IsEmpty());
}

TEST_F(InterpreterListMgr, LosesNoChoiceWhereverMemoryRunsOut)
{
    InstallPlugin({L"Archives", L"zip"});
    // The choices cover both ways of a merge: Archives is matched by name, and Removed needs an
    // interpreter added for its file type.
    const std::string stored = StoredForm(
        *MakeList({{L"Archives", L"zip,jar,cab", L"", true}, {L"Removed", L"removed", L"", true}}));
    SetStoredBytes(stored);
    const std::string whole = StoredForm(*Current());

    // Makes the first allocation fail, then the second and so on. The loop ends once a load needs
    // fewer allocations than the number reached, so that the failure is never used up.
    for (std::size_t allocation = 0;; ++allocation) {
        ListPtr list;
        FailingAllocation failure(allocation);
        const HRESULT hr = m_manager->LoadCurrentList(m_config, &list);
        // Must come before the checks, which allocate themselves and would otherwise meet the
        // failure.
        if (!failure.Disarm()) {
            break;
        }
        // Running out of memory mustn't be taken for a damaged list, since that one is emptied.
        ASSERT_EQ(StoredBytes(), stored) << allocation;
        // The load may succeed in spite of the failure, but then the list has to be complete. The
        // order matters, as after a failed load there may be no list to store.
        ASSERT_TRUE(FAILED(hr) || StoredForm(*list) == whole) << allocation;
    }
}

TEST_F(InterpreterListMgr, NeverUndoesASaveByLoadingAtTheSameTime)
{
    // One thread saves and the others just load. Nobody else saves, so the bytes must be those of
    // its latest list. A load that wrote back what it had read before the save would bring an
    // earlier round back.
    OnThreads(3, [&](int thread) {
        for (int round = 0; round < 300; ++round) {
            if (thread > 0) {
                Current();
                continue;
            }
            const ListPtr list = MakeList({{std::to_wstring(round)}});
            ASSERT_EQ(m_manager->SaveList(m_config, list, true), S_OK);
            Current();
            ASSERT_EQ(StoredBytes(), StoredForm(*list));
        }
    });
}

TEST_F(InterpreterListMgr, TellsWhatIsSearchedInsideAsTheCurrentListDoesWithoutTheIFilterTypesNoChoiceNames)
{
    // Zip starts switched on, Mail and Arc switched off, so a choice that wrongly reaches a
    // plug-in, or fails to, changes an answer below.
    InstallPlugin({L"Zip", L"zip", L"compositefile", true});
    InstallPlugin({L"Mail", L"mbx,eml", L"emailrepository"});
    InstallPlugin({L"Arc", L"arc", L"compositefile"});
    // Name and file types are set apart on purpose. A choice named XYZ for "mbx" is taken by an
    // interpreter XYZ if the list has one, and otherwise goes to Mail.
    const auto ifilter = [](const wchar_t* extension, const wchar_t* fileTypes) {
        InterpreterPtr entry = MakeIFilterInterpreter(extension, true);
        entry->SetFileTypes(fileTypes);
        return entry;
    };
    const auto switchedOff = [](InterpreterPtr entry) {
        entry->SetActive(false);
        return entry;
    };
    // Choices that reach the plug-ins through an IFilter interpreter or by their own names, and choices that
    // reach only IFilter interpreters. An IFilter interpreter's choices go to the plug-ins only where the
    // list has no interpreter of its name, as where one made for another choice's file types is missing.
    const std::vector<InterpreterPtr> storedLists[] = {
        {},
        {ifilter(L"xyz", L"mbx")},
        {ifilter(L"aaa", L"xyz"), ifilter(L"xyz", L"mbx")},
        {ifilter(L"old", L"arc"), ifilter(L"abc", L"abc")},
        {Make({L"Mail", L"mbx", L"emailrepository", true}), Make({L"Zip", L"", L"compositefile", true})},
        {ifilter(L"mbx", L"mbx"), ifilter(L"qq", L"qq,zip")},
        {ifilter(L"s", L"s"), ifilter(L"i", L"i,arc")},
        {ifilter(L"qq,mbx", L"qq,mbx")},
        {switchedOff(ifilter(L"yy", L"yy"))},
        {switchedOff(ifilter(L"qq,mbx", L"arc"))},
        {ifilter(L"xx,zz", L"arc"), switchedOff(ifilter(L"zz", L"zz"))},
    };
    // With pieces that differ only in case, that name no extension, that give an interpreter two file types,
    // and whose interpreter handles other extensions than their own, one after another.
    const std::wstring regFileTypes[] = {
        L"",
        L"?,abc,?XYZ,zip,?,mbx",
        L"?Xyz,xyz,abc,?old,?",
        L"qq\x05xyz,mbx,e1",
        L"qq\x05mbx,arc",
        L"\u017F,s,?S,\u0131,i,\u0130,arc",
        L"?\u017F\x05mbx,s\x05\u017F,s,qq\x05\u0131,i,\x05,\x05,qq,mbx",
        L"xx\x05yy,yy,?yy,xx",
        L"xx\x05zz,yy\x05zz,zz,arc",
    };
    // Take the choices AAA for "xyz" and XYZ for "mbx" with no IFilter types set. AAA comes first
    // and has XYZ added, which then takes the second choice, so Mail stays off. A shortened list
    // that left XYZ out would switch Mail on.
    for (std::size_t i = 0; i < std::size(storedLists); ++i) {
        ListPtr stored;
        ASSERT_EQ(CONFIGLIB::CreateBlankConfigInterpreterList(&stored), S_OK);
        for (const InterpreterPtr& entry : storedLists[i]) {
            stored->Add(entry);
        }
        ASSERT_EQ(CONFIGLIB::SaveConfigInterpreterList(m_config, stored, true), S_OK);
        for (const std::wstring& types : regFileTypes) {
            SCOPED_TRACE(testing::Message() << i << " " << types);
            m_config->SetString(L"Filters", L"RegFileTypes", types);
            // The complete list serves as the reference. The other may leave interpreters out but
            // must give the same answers.
            const ListPtr whole = Current();
            ListPtr forMenu;
            ASSERT_EQ(LoadContainerTypeList(m_config, &forMenu), S_OK);
            // By Unicode, U+017F has the upper case S and U+0131 the upper case I, so whether they
            // match "s" and "i" depends on how case is ignored. Both lists have to decide alike.
            for (const wchar_t* extension : {L"zip", L"ZIP", L"mbx", L"eml", L"arc", L"xyz", L"old", L"abc",
                                             L"qq", L"s", L"\u017F", L"i", L"\u0131", L"yy", L"zz"}) {
                for (const InterpreterPredicate& isOfKind :
                     {IsCompositeFileInterpreter, IsEmailRepositoryInterpreter}) {
                    EXPECT_EQ(forMenu->IsFileTypeEnabled(isOfKind, extension),
                              whole->IsFileTypeEnabled(isOfKind, extension))
                        << extension;
                }
            }
            // What the choices reach is the same entry in both, with the same settings.
            for (const InterpreterPtr& choice : storedLists[i]) {
                for (const std::wstring& extension : SplitFileTypes(choice->GetFileTypes())) {
                    InterpreterPtr inWhole;
                    InterpreterPtr inMenu;
                    ASSERT_EQ(forMenu->FindByFileType(extension, &inMenu),
                              whole->FindByFileType(extension, &inWhole));
                    if (inWhole) {
                        // The lists come from separate loads and share no objects, hence the
                        // comparison by content.
                        EXPECT_EQ(inMenu->GetXml(false), inWhole->GetXml(false)) << extension;
                    }
                }
            }
            // Without choices no IFilter interpreter is needed, whatever the setting says, which
            // shows that they are in fact left out.
            if (storedLists[i].empty()) {
                EXPECT_THAT(DisplayNames(*forMenu), testing::UnorderedElementsAre(L"Arc", L"Mail", L"Zip"));
            }
        }
    }
}

TEST_F(InterpreterListMgr, TellsWhatIsSearchedInsideWithoutTheIFilterTypesNoChoiceReachesBesideChosenPairs)
{
    InstallPlugin({L"Mail", L"mbx,eml", L"emailrepository"});
    ListPtr stored;
    ASSERT_EQ(CONFIGLIB::CreateBlankConfigInterpreterList(&stored), S_OK);
    // Both choices are switched off, so where nothing in the list has their name or file types
    // they add no interpreter. That is why ZZ,WW is absent from the first three cases.
    stored->Add(MakeIFilterInterpreter(L"qq", false));
    stored->Add(MakeIFilterInterpreter(L"zz,ww", false));
    ASSERT_EQ(CONFIGLIB::SaveConfigInterpreterList(m_config, stored, true), S_OK);
    std::wstring extensions;
    std::wstring pairs;
    // The character \x05 joins two extensions into one piece. Its escape ends here because w is no
    // hexadecimal digit; an extension starting with a digit or a letter from a to f would be read
    // as part of it.
    std::wstring samePairs = L"zz\x05ww";
    for (int i = 0; i < 2000; ++i) {
        extensions += L",e" + std::to_wstring(i);
        pairs += L",e" + std::to_wstring(i) + L"\x05qq";
        samePairs += L",zz\x05ww";
    }
    // Pieces that each give an interpreter of two extensions, one of which the choice names: the merge finds
    // the first interpreter of that extension alone.
    const struct {
        std::wstring types;
        std::vector<std::wstring> forMenu;
    } cases[] = {
        {L"qq\x05mbx,\u017F\x05qq,\u017F" + extensions, {L"Mail", L"QQ,MBX"}},
        {pairs.substr(1), {L"Mail", L"E0,QQ"}},
        // The choice replaces the interpreter of its name, file types and all, so the next one may be found.
        {L"qq" + pairs, {L"Mail", L"QQ", L"E0,QQ"}},
        // Only the first interpreter of a name is replaced; the next holds the choice's extensions.
        {samePairs, {L"Mail", L"ZZ,WW", L"ZZ,WW"}},
    };
    for (const auto& [types, names] : cases) {
        SCOPED_TRACE(types.substr(0, 20));
        // In the second case, E0,QQ is the first interpreter with "qq", so the choice lands there.
        // The other 1999 pairs also hold "qq" but can't be reached.
        m_config->SetString(L"Filters", L"RegFileTypes", types);
        ListPtr forMenu;
        ASSERT_EQ(LoadContainerTypeList(m_config, &forMenu), S_OK);
        EXPECT_THAT(DisplayNames(*forMenu), testing::UnorderedElementsAreArray(names));
        // The full list still has an interpreter for each pair, 2001 entries with Mail in the
        // second case, so the short list above isn't due to pieces being dropped.
        EXPECT_GT(Current()->GetCount(), 2000);
    }
}

TEST_F(InterpreterListMgr, NotesTheIFilterTypesWithoutPlugInOnceUnlessForced)
{
    RedirectRegistry(HKEY_CLASSES_ROOT);
    // This handler counts as one for plain text, so htm is noted only when text filters are
    // included.
    RegisterFilter(L"htm", kTextLikeHandler);
    for (const wchar_t* extension : {L"txt", L"zip", L"abc"}) {
        RegisterFilter(extension);
    }
    InstallPlugin({L"Zip", L"zip"});
    InstallPlugin({L"Text", L"txt", L"defaultinterpreter"});
    m_config->SetString(L"Filters", L"RegFileTypes", L"abc");
    // The zip type has a plug-in and is left out, while txt stays, as a default interpreter
    // doesn't count as one. The old "abc" gives way to the marked form.
    EXPECT_EQ(RegFileTypes(false), L"?abc,?txt");

    m_config = MakeConfig();
    m_config->SetBool(L"Filters", L"IncludeTextFilters", true);
    // Text filters are included now, yet htm is missing: the types found before are used again,
    // although the configuration is new. Forcing looks them up afresh.
    EXPECT_EQ(RegFileTypes(false), L"?abc,?txt");
    EXPECT_EQ(RegFileTypes(true), L"?abc,?htm,?txt");

    WriteBytes(PluginPath(L"bad.xml"), "bad");
    m_config = MakeConfig();
    // The forced look-up reads the plug-ins and fails on the bad one, before anything is written
    // to the configuration.
    EXPECT_EQ(m_manager->UpdateRegFileTypes(m_config, true), CP_E_INVALID_DATA);
    EXPECT_FALSE(m_config->ItemExists(L"Filters", L"RegFileTypes"));
    // The last successful result outlives the failure. It includes htm, though this configuration
    // doesn't ask for text filters, and the bad plug-in does no harm because it isn't read.
    EXPECT_EQ(RegFileTypes(false), L"?abc,?htm,?txt");
}

} // namespace
