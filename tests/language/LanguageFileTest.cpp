#include "runtime/Files.h"
#include "runtime/LogMgr.h"
#include "support/Allocations.h"
#include "support/LanguageFixture.h"
#include "support/Process.h"
#include "support/Sandbox.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <future>
#include <thread>

using testing::AnyOf;
using testing::ElementsAre;

namespace {

using LanguageFile = LanguageFixture;

TEST_F(LanguageFile, TextsAreDecoded)
{
    const std::pair<std::string, std::wstring> cases[] = {
        {R"(one\ntwo\r\tthree)", L"one\ntwo\r\tthree"},
        {R"(a\\nb \x\)", L"a\\\nb \\x\\"},
        {"&#92;n &lt;&amp;lt;", L"\n <&lt;"},
        {" caf\xc3\xa9 ", L" caf\u00e9 "},
        {"100% %app", L"100% %app"},
        {"5% of %App_Name%", L"?5% of %App_Name%"},
        {"%APP_", L"?%APP_"},
        {"", L""},
    };
    for (const auto& [written, stored] : cases) {
        Load("<dialog id='1' maxgrow='" + written + "'/>");
        EXPECT_STREQ(language->GetResourceExtra(1, 1), stored.c_str());
    }
}

TEST_F(LanguageFile, OnlyKnownElementsAndIdsInRangeAreRead)
{
    ASSERT_EQ(language->LoadXml("<?xml version='1.0'?><other/><translation helplang='de'><!-- note -->"
                                "<Menu id='1'/><string id='-3'><res id='1' text='negative'/></string>"
                                "<string id=' +2x'><res id='0' text='x'/><res id='-1' text='x'/>"
                                "<res id='1' text='first' refid='99998' regex='('/><item id='2' text='x'/>"
                                "<res id='99998' text='last'/><res id='99999' text='x'/></string>"
                                "</translation><translation><menu id='1'/></translation>"),
              S_OK);

    EXPECT_STREQ(language->GetHelpLanguage(), L"de");
    EXPECT_FALSE(language->IsLoaded());
    EXPECT_EQ(Text(-2, 1), L"first");
    EXPECT_EQ(Text(-2, 99998), L"last");
    for (const int id : {-1, 0, 2, 99999}) {
        EXPECT_EQ(Text(-2, id), L"") << id;
    }
    EXPECT_EQ(Text(-3, 1), L"");
}

TEST_F(LanguageFile, AReferenceSharesItsTargetsText)
{
    const std::pair<std::string, std::wstring> cases[] = {
        {"12", L"Cancel"}, {"012:0", L"Cancel"}, {"300:4", L"Open"}, {"7:12", L"Cancel"}, {"13", L""},
        {"100000", L""},   {"0", L"old"},        {"0:12", L"old"},   {"-12", L"old"},     {"12:x", L"old"},
        {" 12", L"old"},   {"12:", L"old"},      {":12", L"old"},    {"300:4:1", L"old"}, {"", L"old"},
    };
    for (const auto& [reference, text] : cases) {
        Load("<dialog id='7'><res id='5' text='old'/><res id='5' refid='" + reference +
             "'/><res id='12' text='Cancel'/></dialog><menu id='300'><res id='4' text='Open'/></menu>");
        EXPECT_EQ(Text(7, 5), text) << reference;
    }
}

TEST_F(LanguageFile, ALaterTextReachesAllSharersAndALaterReferenceOnlyItsEntry)
{
    Load(MainTable("<res id='1' refid='2'/><res id='1' text='both'/><res id='3' text='own'/>"
                   "<res id='4' refid='3'/><res id='3' refid='300:4'/>"));

    EXPECT_EQ(Text(-2, 2), L"both");
    EXPECT_EQ(Text(-2, 3), L"");
    EXPECT_EQ(Text(-2, 4), L"own");
    EXPECT_TRUE(language->IsLoaded()) << "the reference has created resource 300";
}

TEST_F(LanguageFile, ASecondDefinitionAddsToTheFirst200EntriesAndCopiesFollowIt)
{
    Load("<dialog id='8' copyid='7' caption='ignored'><res id='3' text='ignored'/></dialog>"
         "<dialog id='7' caption='Find'><res id='1' text='old'/><res id='199' text='kept'/>"
         "<res id='200' text='cut'/></dialog>"
         "<menu id='7' caption='ignored'><res id='1' text='new'/><res id='300' text='added'/></menu>"
         "<menu id='9'><res id='1' text='own'/></menu><menu id='9' copyid='7'/>");

    for (const int id : {7, 8}) {
        EXPECT_THAT(
            (std::vector{Text(id, 0), Text(id, 1), Text(id, 3), Text(id, 199), Text(id, 200), Text(id, 300)}),
            ElementsAre(L"Find", L"new", L"", L"kept", L"", L"added"));
    }
    EXPECT_EQ(Text(9, 1), L"own");
}

TEST_F(LanguageFile, ALoadReplacesAllResourcesButOnlyItsOwnTables)
{
    language->LoadXml(
        "<translation helplang='de'><menu id='1'><res id='1' text='a text that is shared'/></menu>" +
        MainTable("<res id='1' text='old'/>") +
        "<string id='3'><res id='1' refid='1:1'/></string></translation>");
    const wchar_t* shared = language->GetString(-3, 1, RES::kNoOverrideTable);

    Load("<menu id='1'><res id='2' text='new'/></menu>" + MainTable("<res id='2' text='new'/>"));

    EXPECT_STREQ(language->GetHelpLanguage(), L"");
    EXPECT_EQ(Text(1, 1), L"");
    EXPECT_EQ(Text(-2, 1), L"");
    EXPECT_EQ(language->GetString(-3, 1, RES::kNoOverrideTable), shared);
    EXPECT_STREQ(shared, L"a text that is shared");
}

TEST_F(LanguageFile, AnUnusableDocumentDropsTheResourcesAndKeepsTheTables)
{
    const std::tuple<std::string, HRESULT, std::wstring> cases[] = {
        {"", CP_E_INVALID_DATA, L"Parsing language xml"},
        {"<translation><menu id='1'/></translation><", CP_E_INVALID_DATA, L"Parsing language xml"},
        {"<Translation/>", CP_E_MISSING, L"Loading trans element"},
    };
    for (const auto& [xml, result, step] : cases) {
        Load("<menu id='1'/>" + MainTable("<res id='1' text='kept'/>"));
        log.Clear();

        EXPECT_EQ(language->LoadXml(xml), result);
        EXPECT_THAT(log.Lines(), ElementsAre(testing::HasSubstr(step)));
        EXPECT_FALSE(language->IsLoaded());
        EXPECT_EQ(Text(-2, 1), L"kept");
    }
}

TEST_F(LanguageFile, ABadExpressionEndsTheLoadAtItsElement)
{
    Load(MainTable("<res id='1' text='old'/>"));

    EXPECT_EQ(language->LoadXml(Document("<menu id='1'><res id='1' text='before'/></menu>" +
                                         MainTable("<res id='1' text='new'/><res id='2' regex='('/>") +
                                         "<menu id='2'><res id='1' text='after'/></menu>")),
              CP_E_STD_EXCEPTION);

    EXPECT_THAT(log.Lines(), ElementsAre(testing::HasSubstr(L"std::exception"),
                                         testing::HasSubstr(L"Loading string resource")));
    EXPECT_THAT((std::vector{Text(1, 1), Text(-2, 1), Text(2, 1)}), ElementsAre(L"before", L"old", L""));
}

// A program's log that waits for another thread, which needs a translated text first.
class WaitingLog final : public IQXLog {
public:
    HRESULT LogBuffer(const char* /*data*/, int /*length*/) override { return S_OK; }
    HRESULT Log(const std::wstring& /*text*/) override { return S_OK; }
    void Clear() override {}
    HRESULT LogError(const CCP_Exception* /*error*/, const std::wstring& /*text*/) override
    {
        lookups.push_back(std::async(std::launch::async, [] { return GetLanguageString(1); }));
        EXPECT_EQ(lookups.back().wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
        return S_OK;
    }

    std::vector<std::future<std::wstring>> lookups;
};

TEST_F(LanguageFile, AFailureIsReportedWithoutTheLock)
{
    const auto waiting = std::make_shared<WaitingLog>();
    GetLogMgr()->SetDefaultLog(waiting);

    language->LoadXml(Document(MainTable("<res id='1' regex='('/>")));
    language->LoadXml("<");

    EXPECT_EQ(waiting->lookups.size(), 3U);
}

TEST_F(LanguageFile, AFileIsLoadedAndItsPathKeptEvenWhenItFails)
{
    const std::wstring good = WriteBytes(InSandbox(L"good.xml"), "\xef\xbb\xbf" + Document("<menu id='1'/>"));
    EXPECT_EQ(language->LoadFromFile(good), S_OK);

    EXPECT_EQ(language->LoadFromFile(InSandbox(L"missing.xml")), CP_E_FILE_OPEN);
    EXPECT_EQ(log.Count(L"Opening xml file"), 1);
    EXPECT_EQ(language->GetFileName(), InSandbox(L"missing.xml"));
    EXPECT_TRUE(language->IsLoaded());

    EXPECT_EQ(language->LoadFromFile(WriteBytes(InSandbox(L"empty.xml"), "")), CP_E_INVALID_DATA);
    EXPECT_EQ(log.Count(L"Loading language xml"), 1);
}

// The size is checked before the file is read, and another program may make the file larger meanwhile.
TEST_F(LanguageFile, AFileThatGrowsAfterItsSizeIsCheckedIsReadNoFurtherThanTheLimit)
{
    constexpr std::int64_t kLarge = std::int64_t{64} * 1024 * 1024;
    const std::string text = Document("<menu id='1'/>");
    const std::wstring path = WriteBytes(InSandbox(L"growing.xml"), text);
    const UniqueHandle file = OpenFileHandle(path, GENERIC_WRITE, kShareReadWrite, OPEN_EXISTING);
    ASSERT_TRUE(file);
    const std::jthread grower([&](const std::stop_token& stop) {
        for (bool large = true; !stop.stop_requested(); large = !large) {
            SeekFile(file.Get(), large ? kLarge : std::ssize(text), FILE_BEGIN);
            SetEndOfFile(file.Get());
        }
    });

    const AllocationWatch watch;
    int refused = 0;
    for (int load = 0; load < 300; ++load) {
        const HRESULT hr = language->LoadFromFile(path);
        ASSERT_THAT(hr, AnyOf(S_OK, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)));
        refused += hr == S_OK ? 0 : 1;
    }
    EXPECT_LT(watch.PeakBytes(), 4 * kMaxConfigFileSize);
    EXPECT_EQ(log.Count(L"Invalid language file size - load aborted. File:" + path + L" Size:"), refused);
}

TEST_F(LanguageFile, MemoryFollowsTheDocumentsSizeWhateverItsIds)
{
    std::string elements = "<string id='2147483647'><res id='1' text='far'/></string>";
    for (int i = 1; i <= 1000; ++i) {
        const std::string id = std::to_string(i * 2000000);
        elements +=
            "<string id='" + id + "'><res id='99998' refid='1" + std::to_string(i) + ":99999'/></string>";
        elements += "<dialog id='" + id + "' maxgrow=''><res id='99998' text='x'/></dialog>";
        elements += "<menu id='-" + id + "'/>";
    }

    const AllocationWatch watch;
    Load(elements);
    language->GetRegex(INT_MAX);

    EXPECT_LT(watch.PeakBytes(), 40 * elements.size());
    EXPECT_EQ(Text(-INT_MAX, 1), L"far");
    EXPECT_EQ(Text(INT_MIN, 1, INT_MIN), L"");
    EXPECT_EQ(Text(2000000, 99998), L"x");
}

TEST_F(LanguageFile, DamageAtAnyByteLoadsOrIsReported)
{
    const std::string xml =
        Document("<dialog id='7' caption='caf\xc3\xa9'><res id='1' refid='8:1'/></dialog>"
                 "<menu id='9' copyid='8'/>" +
                 MainTable(R"(<res id='1' text='%APP_EXE%\n&#65;'/><res id='2' regex='(a|[b-d])+'/>)"));
    for (const std::string& damaged : DamagedCopies(xml)) {
        log.Clear();

        const HRESULT result = language->LoadXml(damaged);

        EXPECT_THAT(result, AnyOf(S_OK, CP_E_INVALID_DATA, CP_E_MISSING, CP_E_STD_EXCEPTION)) << damaged;
        EXPECT_EQ(log.Lines().empty(), result == S_OK) << damaged;
    }
}

} // namespace
