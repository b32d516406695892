#include "runtime/Errors.h"
#include "store/Documents.h"
#include "support/Allocations.h"
#include "support/CapturedLog.h"

#include <fennick/ResultCodes.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(XmlFormat, WritesEachItemToTheByteAndReadsItBack)
{
    const auto text = [](const std::wstring& value) {
        return [=](CDataMgr& d) { d.SetString(L"s", L"a", value); };
    };
    const std::pair<std::function<void(CDataMgr&)>, std::string> cases[] = {
        {[](auto& d) { d.SetInt(L"s", L"a", 255); }, R"(<a n="ff"/>)"},
        {[](auto& d) { d.SetInt(L"s", L"a", -1); }, R"(<a n="ffffffffffffffff"/>)"},
        {[](auto& d) { d.SetString(L"s", L"5", L"x"); }, R"(<N5 t="3">x</N5>)"},
        {[](auto& d) { d.SetBool(L"s", L"N", true); }, R"(<N n="1"/>)"},
        {[](auto& d) { d.SetBinaryData(L"s", L"a", "abc", 3); }, "<a>YWJj\r\n</a>"},
        {text(L""), R"(<a n="0"/>)"},
        {text(L" caf\u00e9 "), "<a t=\"3\"> caf\xc3\xa9 </a>"},
        {text(L"   "), "<a t=\"2\">ICAg\r\n</a>"},
        {text(L"a\tb"), "<a t=\"2\">YQli\r\n</a>"},
        {text(L"a\0b"s), "<a t=\"2\">YQBi\r\n</a>"},
        {text(L"\xd800"), "<a t=\"1\">ANg=\r\n</a>"},
        {text(L"\U0001F600"), "<a t=\"3\">\xf0\x9f\x98\x80</a>"},
        {text(L"<"), "<a t=\"2\">PA==\r\n</a>"},
        {text(L">"), "<a t=\"2\">Pg==\r\n</a>"},
        {text(L"&"), "<a t=\"2\">Jg==\r\n</a>"},
        {text(L"'"), "<a t=\"2\">Jw==\r\n</a>"},
        {text(L"\""), "<a t=\"2\">Ig==\r\n</a>"},
    };
    for (const auto& [fill, element] : cases) {
        CDataMgr written;
        fill(written);
        EXPECT_EQ(written.GetXml(), InSection(element));

        CDataMgr read;
        EXPECT_EQ(read.LoadXmlW(written.GetXmlW()), S_OK);
        EXPECT_EQ(read.DumpToString(), written.DumpToString());
    }
    EXPECT_EQ(Blank()->GetXml(), R"(<cfg ver="2"></cfg>)");
}

TEST(XmlFormat, EscapesOnlyWhatWouldBreakASectionsName)
{
    const std::wstring name = L"a&b<c\"d>e'f &amp;";
    CDataMgr written;
    written.SetInt(name, L"n", 1);
    EXPECT_EQ(written.GetXml(),
              R"(<cfg ver="2"><section name="a&amp;b&lt;c&quot;d>e'f &amp;amp;"><n n="1"/></section></cfg>)");

    CDataMgr read;
    EXPECT_EQ(read.LoadXml(written.GetXml()), S_OK);
    EXPECT_EQ(read.GetInt(name, L"n", 0), 1);
}

TEST(XmlFormat, ReadsWhatOtherWritersLeave)
{
    const auto v1 = [](const std::string& items) {
        return R"(<configuration><section name="s">)" + items + "</section></configuration>";
    };
    const std::pair<std::string, std::wstring> cases[] = {
        {InSection(R"(<a n=" 0x1Fzz" t="3">ignored</a>)"), L"s.a: 0x1f\r\n"},
        {InSection(R"(<a n="zz"/>)"), L"s.a: 0x0\r\n"},
        {InSection(R"(<a n="-2"/>)"), L"s.a: 0xfffffffffffffffe\r\n"},
        {InSection(R"(<a n="123456789abcdef01"/>)"), L"s.a: 0xffffffffffffffff\r\n"},
        {InSection(R"(<a t="1">aABpAA==</a>)"), L"s.a: hi\r\n"},
        {InSection(R"(<a t="3">x&amp;y</a>)"), L"s.a: x&y\r\n"},
        {InSection(R"(<a t="3"/>)"), L"s.a: 0x0\r\n"},
        {InSection(R"(<a t="2"></a>)"), L"s.a: 0x0\r\n"},
        {InSection(R"(<bad t="2">YWJ</bad><a n="1"/>)"), L"s.a: 0x1\r\n"},
        {R"(<?xml version="1.0"?><!-- c --><cfg ver=" +2x"><section><b n="1"/></section><other/>)"
         R"(<section name="s"><a n="1"/></section></cfg>)",
         L"s.a: 0x1\r\n"},
        {v1(R"(<item name="a">/v///w==</item>)"), L"s.a: 0xfffffffffffffffe\r\n"},
        {v1(R"(<item name="a">AAAAAAEAAAA=</item>)"), L"s.a: 0x100000000\r\n"},
        {v1(R"(<item name="a" tchar="1">aABpAA==</item>)"), L"s.a: hi\r\n"},
        {v1(R"(<item>YWJj</item><item name="bad">Y</item><item name="a">YWJj</item>)"),
         L"s.a: hex - 616263\r\n"},
    };
    for (const auto& [xml, dump] : cases) {
        CDataMgr document;
        EXPECT_EQ(document.LoadXml(xml), S_OK) << xml;
        EXPECT_EQ(document.DumpToString(), dump) << xml;
    }
}

TEST(XmlFormat, ReadingMergesAndClearsTheFlagsWhileReplacingStartsAfresh)
{
    const auto document = Holding(1);
    EXPECT_EQ(document->LoadXml(""), S_OK);
    EXPECT_TRUE(document->IsModified());

    EXPECT_EQ(
        document->LoadXml(R"(<cfg ver="2"><section name="s"><m n="2"/></section><section name="e"/></cfg>)"),
        S_OK);
    EXPECT_EQ(document->GetInt(L"s", L"n", 0) + document->GetInt(L"s", L"m", 0), 3);
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->SectionExists(L"e"));

    EXPECT_EQ(document->ReplaceXmlW(Holding(4)->GetXmlW()), S_OK);
    EXPECT_EQ(document->DumpToString(), L"s.n: 0x4\r\n");
}

// The bytes that the heap has in use beyond those it had when this was made.
class HeapGrowth {
public:
    long long operator()() const { return static_cast<long long>(CountHeapBytes()) - m_start; }

private:
    long long m_start = static_cast<long long>(CountHeapBytes());
};

// A text of the largest size that a file may have, made of one element over and over between a start and an
// end: what a load keeps for it is room for what the text names, not for every element. Clear gives back
// what the sections took.
TEST(XmlFormat, ADocumentKeepsNoRoomForWhatItDoesNotHold)
{
    constexpr std::size_t kLargestFile = 0x9FFFFF;
    constexpr long long kSlack = 1 << 20;
    struct Case {
        const char* start;
        const char* repeated;
        const char* end;
        std::size_t sections;
    };
    const Case cases[] = {
        {R"(<cfg ver="2">)", "<section/>", "</cfg>", 0},
        {R"(<cfg ver="2">)", R"(<section name="a"/>)", "</cfg>", 0},
        {R"(<cfg ver="2">)", R"(<section name="a"><a n="1"/></section>)", "</cfg>", 1},
        {R"(<cfg ver="2"><section name="a">)", R"(<a n="1"/>)", "</section></cfg>", 1},
        {R"(<cfg ver="2"><section name="a"><a n="1"/>)", "<a>A</a>", "</section></cfg>", 1},
        {R"(<configuration><section name="a"><item name="a">AQAAAA==</item>)", "<item/>",
         "</section></configuration>", 1},
    };
    for (const auto& [start, repeated, end, sections] : cases) {
        const std::size_t count =
            (kLargestFile - std::strlen(start) - std::strlen(end)) / std::strlen(repeated);
        std::string xml = start;
        for (std::size_t i = 0; i < count; ++i) {
            xml += repeated;
        }
        xml += end;
        SCOPED_TRACE(std::string(repeated) + " x " + std::to_string(count));

        CDataMgr document;
        const HeapGrowth kept;
        ASSERT_EQ(document.LoadXml(xml), S_OK);
        std::vector<std::wstring> names;
        document.GetSectionNames(names);
        EXPECT_EQ(names.size(), sections);
        EXPECT_LT(kept(), kSlack) << "bytes kept after the load";
        document.Clear();
        EXPECT_LT(kept(), kSlack) << "bytes kept after Clear";
    }

    CDataMgr document;
    const HeapGrowth kept;
    for (int i = 0; i < 100000; ++i) {
        document.SetInt(L"s" + std::to_wstring(i), L"a", i);
    }
    document.Clear();
    EXPECT_LT(kept(), kSlack) << "bytes kept after Clear";
}

TEST(XmlFormat, RunningOutOfMemoryNeverPassesForSuccess)
{
    const std::string v1 = R"(<configuration><section name="a long name"><item name="another long name">)" +
                           std::string(4000, 'A') + "</item></section></configuration>";
    CDataMgr whole;
    whole.LoadXml(v1);
    const std::string expected = whole.GetXml();

    for (std::size_t allocation = 0;; ++allocation) {
        CDataMgr document;
        std::string written;
        FailingAllocation failure(allocation);
        const HRESULT hr = CatchAndReport([&] {
            ThrowIfFailed(document.LoadXml(v1), L"Loading");
            written = document.GetXml();
        });
        if (!failure.Disarm()) {
            break;
        }
        ASSERT_TRUE(hr == CP_E_STD_EXCEPTION || written == expected) << allocation;
    }
}

TEST(XmlFormat, ATextThatIsNoConfigurationFailsAndIsLogged)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    const struct {
        std::string xml;
        HRESULT result;
        const wchar_t* step;
    } cases[] = {
        {R"(<cfg ver="2"><section name="s"><a n=)", CP_E_INVALID_DATA, L"Parsing config xml failed"},
        {"\x89PNG\r\n\x1a\n", CP_E_INVALID_DATA, L"Parsing config xml failed"},
        {deep, CP_E_INVALID_DATA, L"Parsing config xml failed"},
        {"<other/>", CP_E_MISSING, L"Reading cfg element failed"},
        {"<!-- only a comment -->", CP_E_MISSING, L"Reading cfg element failed"},
    };
    for (const auto& [xml, result, step] : cases) {
        const CapturedLog log;
        EXPECT_EQ(Blank()->LoadXml(xml), result) << xml.substr(0, 40);
        EXPECT_EQ(log.Count(step), 1) << xml.substr(0, 40);
    }
}

} // namespace
