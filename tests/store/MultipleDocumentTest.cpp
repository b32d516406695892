#include "store/Documents.h"
#include "store/MultipleDataMgr.h"
#include "support/CapturedLog.h"

#include <fennick/ResultCodes.h>

namespace {

// Section "s" lives in `mapped`, every other in `fallback`.
struct MultipleDocument : testing::Test {
    MultipleDocument()
    {
        mapped->SetPath(InSandbox(L"a.xml"));
        fallback->SetPath(InSandbox(L"b.xml"));
        fallback->SetInt(L"other", L"n", 2);
        multiple.AddConfig({L"s"}, mapped);
        multiple.SetDefaultConfig(fallback);
    }

    std::shared_ptr<CDataMgr> mapped = Holding(1);
    std::shared_ptr<CDataMgr> fallback = Blank();
    CMultipleDataMgr multiple;
};

TEST_F(MultipleDocument, ForwardsToTheFirstDocumentMappedOrElseTheDefault)
{
    EXPECT_EQ(multiple.AddConfig({L"s"}, Holding(9)), S_OK);
    EXPECT_EQ(multiple.AddConfig({L"t"}, nullptr), E_INVALIDARG);
    multiple.SetString(L"t", L"text", L"x");

    EXPECT_EQ(multiple.GetInt(L"s", L"n", 0), 1);
    EXPECT_EQ(fallback->GetString(L"t", L"text", L""), L"x");

    multiple.SetDefaultConfig(nullptr);
    multiple.SetInt(L"other", L"n", 5);
    EXPECT_EQ(multiple.GetInt(L"other", L"n", 7), 7);
    EXPECT_EQ(multiple.GetBinary(L"other", L"n"), nullptr);
    EXPECT_EQ(fallback->GetInt(L"other", L"n", 0), 2);
}

TEST_F(MultipleDocument, SavesModifiedDocumentsAndStopsAtTheFirstFailure)
{
    fallback->ClearModified();
    EXPECT_EQ(multiple.Save(), S_OK);
    EXPECT_FALSE(multiple.IsModified());
    EXPECT_FALSE(Exists(fallback->GetPath()));

    multiple.SetInt(L"s", L"n", 3);
    multiple.SetInt(L"other", L"n", 4);
    const auto holder = HoldFile(mapped->GetPath());
    EXPECT_EQ(multiple.Save(), CP_E_SAVE);
    EXPECT_FALSE(Exists(fallback->GetPath()));

    const CapturedLog log;
    EXPECT_EQ(multiple.Reload(), CP_E_OPEN);
    EXPECT_EQ(log.Count(L"Reloading section failed"), 1);
}

TEST_F(MultipleDocument, ACloneIsEqualAndIndependent)
{
    const auto clone = multiple.Clone();
    EXPECT_TRUE(multiple.IsEqual(clone.get()));
    EXPECT_FALSE(multiple.IsEqual(mapped.get()));

    clone->SetInt(L"s", L"n", 8);
    clone->SetInt(L"other", L"n", 9);
    EXPECT_EQ(clone->GetInt(L"other", L"n", 0), 9);
    EXPECT_EQ(mapped->GetInt(L"s", L"n", 0) + fallback->GetInt(L"other", L"n", 0), 3);
    EXPECT_FALSE(multiple.IsEqual(clone.get()));
}

TEST_F(MultipleDocument, ReplacingLeavesExactlyWhatTheTextHolds)
{
    const std::wstring before = multiple.GetXmlW();
    multiple.SetInt(L"s", L"n", 8);
    multiple.SetInt(L"other", L"extra", 9);
    multiple.AddConfig({L"added"}, Blank());

    EXPECT_EQ(multiple.LoadXmlW(before), S_OK);
    EXPECT_EQ(multiple.GetInt(L"s", L"n", 0), 8) << "loading keeps the earlier mappings";

    EXPECT_EQ(multiple.ReplaceXmlW(before), S_OK);
    EXPECT_EQ(multiple.GetXmlW(), before);
    EXPECT_EQ(multiple.GetInt(L"s", L"n", 0), 1);
    multiple.SetInt(L"s", L"n", 6);
    EXPECT_EQ(mapped->GetInt(L"s", L"n", 0), 6) << "the caller's document is still the one in use";
}

TEST(MultipleDocumentXml, ReplacingKeepsADefaultThatHasNoPath)
{
    CMultipleDataMgr multiple;
    multiple.SetDefaultConfig(Holding(1));
    EXPECT_EQ(multiple.ReplaceXmlW(multiple.GetXmlW()), S_OK);
    EXPECT_EQ(multiple.GetInt(L"s", L"n", 0), 1);
}

TEST(MultipleDocumentXml, IsWrittenToTheByteAndReadBack)
{
    const auto document = Holding(1);
    document->SetPath(L"C:\\R&D\\a.xml");
    CMultipleDataMgr written;
    written.AddConfig({L"s", L"<\">"}, document);
    written.SetDefaultConfig(document);

    const std::string xml = R"(<multiconfig defaultpath="C:\R&amp;D\a.xml"><configwrapper><sectionlist>)"
                            R"(<section name="&lt;&quot;>"/><section name="s"/></sectionlist>)"
                            R"(<configxml path="C:\R&amp;D\a.xml">)" +
                            InSection(R"(<n n="1"/>)") + "</configxml></configwrapper></multiconfig>";
    EXPECT_EQ(written.GetXml(), xml);

    CMultipleDataMgr read;
    EXPECT_EQ(read.LoadXml(xml), S_OK);
    EXPECT_EQ(read.GetXml(), xml);
    EXPECT_FALSE(read.IsModified());
}

TEST(MultipleDocumentXml, NamesWhatIsMissing)
{
    const auto wrapped = [](const std::wstring& content) {
        return L"<multiconfig><configwrapper>" + content + L"</configwrapper></multiconfig>";
    };
    const struct {
        std::wstring xml;
        HRESULT result;
        const wchar_t* step;
    } cases[] = {
        {L"", CP_E_INVALID_DATA, L"Parsing multi-config xml"},
        {L"<cfg/>", CP_E_INVALID_DATA, L"Searching for multi-config list"},
        {wrapped(L"<configxml/>"), CP_E_INVALID_DATA, L"Searching for section list"},
        {wrapped(L"<sectionlist/>"), CP_E_INVALID_DATA, L"Searching for configuration data"},
        {wrapped(L"<sectionlist/><configxml/>"), CP_E_MISSING, L"Looking for cfg element"},
    };
    for (const auto& [xml, result, step] : cases) {
        const CapturedLog log;
        EXPECT_EQ(CMultipleDataMgr().LoadXmlW(xml), result) << step;
        EXPECT_EQ(log.Count(step), 1) << step;
    }
}

} // namespace
