/*
 * Tests the catalogue of filename presets by writing an XML file into a sandboxed installation and
 * loading it through the library. The fixture holds the file's path and the manager under test,
 * and its language base supplies the string table and the log. The cases cover which elements
 * count, how texts and names are obtained, and what a missing, locked, damaged or oversized file
 * leads to.
 */
#include "support/Installation.h"
#include "support/LanguageFixture.h"
#include "support/Sandbox.h"

#include <fennick/FilenamePresets.h>
#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

using testing::AnyOf;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class FilenamePresets : public LanguageFixture {
protected:
    HRESULT Create() { return CONFIGLIB::CreateFilenamePresetMgr(nullptr, &presets); }

    void CreateFrom(const std::string& elements)
    {
        // The declaration and a foreign element come before the root, so each catalogue made here
        // also shows that the root is found by name and not by being first.
        WriteBytes(path, "<?xml version='1.0'?><other/><filenamepreset>" + elements + "</filenamepreset>");
        EXPECT_EQ(Create(), S_OK);
    }

    const std::wstring path = InstallInSandbox() + L"\\config\\file_preset.xml";
    std::shared_ptr<INTERNAL_IFC::IFilenamePresetMgr> presets;
};

TEST_F(FilenamePresets, EveryElementFromTheFirstPresetOnIsOne)
{
    CreateFrom(
        "<!-- note --><other><id>before</id></other><preset><id>docs</id><id>second</id></preset>text<other/>"
        "<preset><id>docs</id></preset><other><id>last</id></other>");

    // The "before" element precedes the first preset and is skipped, and loose text counts for
    // nothing. That leaves docs at 0, an element without an id at 1, the second docs at 2 and last
    // at 3.
    ASSERT_EQ(presets->GetCount(), 4);
    EXPECT_EQ(presets->GetAt(1)->GetId(), L"");
    // With a duplicate id the first entry wins. The lookup compares case and whole length, so
    // "Docs" and "doc" find nothing.
    EXPECT_EQ(presets->FindById(L"docs"), presets->GetAt(0));
    EXPECT_EQ(presets->FindById(L"last"), presets->GetAt(3));
    EXPECT_THAT((std::vector{presets->FindById(L"Docs"), presets->FindById(L"doc"),
                             presets->FindById(L"before"), presets->GetAt(-1), presets->GetAt(4)}),
                testing::Each(nullptr));
}

TEST_F(FilenamePresets, TextsAreUnescapedAgainAfterParsing)
{
    // The parser turns the dosexp text into a&b&amp;c&amp;lt; and a second pass unescapes that. It
    // has to resolve &amp; before &lt;, which is how the tail &amp;lt; ends as a plain <.
    CreateFrom("<preset><id> caf\xc3\xa9 </id><dosexp>a&amp;b&amp;amp;c&amp;amp;lt;</dosexp>"
               "<attribs>&amp;quot;h&amp;quot;</attribs></preset>");

    EXPECT_EQ(presets->GetAt(0)->GetId(), L" caf\u00e9 ");
    EXPECT_EQ(presets->GetAt(0)->GetDosExp(), L"a&b&c<");
    EXPECT_EQ(presets->GetAt(0)->GetAttribs(), L"\"h\"");
}

TEST_F(FilenamePresets, NamesFollowThePresentLanguage)
{
    CreateFrom(
        "<preset><langid> 12abc</langid><helpid>13</helpid></preset><preset><langid>x12</langid></preset>");
    // The table is loaded after the presets, so names have to be looked up when asked for. The
    // langid " 12abc" reads as 12, while "x12" has no leading number and gives an empty name.
    Load(MainTable("<res id='12' text='Documents'/><res id='13' text='Finds documents'/>"));

    EXPECT_EQ(presets->GetAt(0)->GetName(), L"Documents");
    EXPECT_EQ(presets->GetAt(0)->GetHelpText(), L"Finds documents");
    EXPECT_EQ(presets->GetAt(1)->GetName(), L"");

    g_LanguageMgr.Replace(nullptr);
    EXPECT_EQ(presets->GetAt(0)->GetName(), L"<no language>");
}

TEST_F(FilenamePresets, AMissingFileIsAnEmptyCatalogue)
{
    CreateFrom("<preset/>");
    DeleteFileW(path.c_str());

    // Loading again without the file must drop the preset read before, and counts as success with
    // nothing logged.
    EXPECT_EQ(presets->Load(nullptr), S_OK);

    EXPECT_EQ(presets->GetCount(), 0);
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(FilenamePresets, AnUnusableFileIsReportedAndGivesNoCatalogue)
{
    const std::pair<std::string, std::wstring> cases[] = {{"", L"Parsing filenames xml"},
                                                          {"<filenamepreset>", L"Parsing filenames xml"},
                                                          {"<preset/>", L"Loading preset"}};
    // Two log lines are expected in this order: the step that failed, then the creation that
    // failed because of it.
    for (const auto& [xml, step] : cases) {
        WriteBytes(path, xml);
        log.Clear();
        EXPECT_EQ(Create(), CP_E_INVALID_DATA);
        EXPECT_THAT(log.Lines(),
                    ElementsAre(testing::HasSubstr(step), testing::HasSubstr(L"Loading file name expr mgr")));
    }

    const UniqueHandle holder = HoldFile(path);
    EXPECT_EQ(Create(), CP_E_FILE_OPEN);
    EXPECT_EQ(log.Count(L"Opening preset file"), 1);
    EXPECT_EQ(presets, nullptr);
}

TEST_F(FilenamePresets, DamageAtAnyByteLoadsOrIsReported)
{
    const std::string xml =
        "<filenamepreset><preset><id>a&amp;&#65;</id><langid>7</langid></preset></filenamepreset>";
    for (const std::string& damaged : DamagedCopies(xml)) {
        WriteBytes(path, damaged);
        log.Clear();

        const HRESULT result = Create();

        EXPECT_THAT(result, AnyOf(S_OK, CP_E_INVALID_DATA)) << damaged;
        // The log is empty exactly when loading succeeds, so damage can neither fail silently nor
        // be reported for a catalogue that was accepted.
        EXPECT_EQ(log.Lines().empty(), result == S_OK) << damaged;
    }
}

TEST_F(FilenamePresets, ACatalogueLargerThanAnyInstallationsIsRefusedUnread)
{
    constexpr std::size_t kLimit = std::size_t{256} * 1024;
    const std::string start = "<filenamepreset><preset><id>a</id></preset>";
    const std::string end = "</filenamepreset>";
    // Spaces pad the file to exactly 262144 bytes, the largest size accepted. The second file has
    // one more.
    WriteBytes(path, start + std::string(kLimit - start.size() - end.size(), ' ') + end);
    ASSERT_EQ(Create(), S_OK);
    EXPECT_EQ(presets->GetCount(), 1);

    WriteBytes(path, start + std::string(kLimit + 1 - start.size() - end.size(), ' ') + end);
    log.Clear();
    // Dropped first, so that the null check below tells about the refused call and not about the
    // earlier one.
    presets.reset();
    EXPECT_EQ(Create(), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(presets, nullptr);
    EXPECT_EQ(log.Count(L"Invalid preset file size - load aborted. File:" + path + L" Size:262145"), 1);
    EXPECT_EQ(log.Count(L"Reading preset XML"), 1);
}

} // namespace
