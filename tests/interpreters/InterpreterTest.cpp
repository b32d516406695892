/*
 * Converts interpreter settings to XML and back in two forms, a compact one with short names and
 * attributes and a full one with long names and element text. Writing escapes what XML requires,
 * and reading is lenient: unknown words, bad numbers and absent elements leave a default. LoadXml
 * either replaces all fields or, on failure, none. The tests compare whole objects through their
 * compact XML, so a field lost in either form shows.
 */
#include "interpreters/Fixtures.h"
#include "runtime/Encoding.h"
#include "support/CapturedLog.h"

#include <fennick/ResultCodes.h>

#include <gmock/gmock.h>

#include <tuple>

namespace {

CConfigInterpreter Load(const std::string& xml)
{
    CConfigInterpreter interpreter;
    // A failure is recorded with the XML, but the test goes on with a default interpreter.
    EXPECT_EQ(interpreter.LoadXml(xml), S_OK) << xml;
    return interpreter;
}

TEST(Interpreter, WritesEachFieldUnderItsNameInBothForms)
{
    // Its switches are all the opposite of their defaults, as the last expectation shows, so none
    // can be missed unnoticed.
    const InterpreterPtr zip = MakeWithAllFieldsSet();

    EXPECT_EQ(
        zip->GetXml(true),
        LR"(<ic><dn v="Zip"/><un v="zip"/><pi v="Zip.Reader"/><it v="CompositeFile"/><ft v="zip,jar"/>)"
        LR"(<fp v="Paths"/><nrl v="Zip.dll"/><a v="yes"/><sm v="yes"/><isf v="yes"/><aif v="no"/>)"
        LR"(<sb v="no"/><ex v="yes"/><vn v="3"/><vo v="65534"/><pv v="Image"/><su>&lt;Deep/&gt;</su></ic>)");
    EXPECT_EQ(
        zip->GetXml(false),
        LR"(<?xml version="1.0"?><InterpreterConfig xmlns="urn:veltrane:interpreter-config">)"
        L"<displayname>Zip</displayname><uniquename>zip</uniquename><progid>Zip.Reader</progid>"
        L"<interpretertype>CompositeFile</interpretertype><filetypes>zip,jar</filetypes>"
        L"<filepaths>Paths</filepaths><nonreglibrary>Zip.dll</nonreglibrary><setup>&lt;Deep/&gt;</setup>"
        L"<preview>Image</preview><active>yes</active><safemode>yes</safemode><useisfilter>yes</useisfilter>"
        L"<allowifilter>no</allowifilter><searchbinary>no</searchbinary><expensive>yes</expensive>"
        L"<version>3</version><validoptions>65534</validoptions></InterpreterConfig>");
    // The setup element is left out when empty, while the other fields are written even then.
    EXPECT_EQ(CConfigInterpreter().GetXml(true),
              LR"(<ic><dn v=""/><un v=""/><pi v=""/><it v=""/><ft v=""/><fp v=""/><nrl v=""/><a v="no"/>)"
              LR"(<sm v="no"/><isf v="no"/><aif v="yes"/><sb v="yes"/><ex v="no"/><vn v="0"/><vo v="0"/>)"
              LR"(<pv v=""/></ic>)");
}

TEST(Interpreter, ReadsBackWhatItWrote)
{
    // XML readers turn a raw tab or line break in an attribute into a space, so these texts come
    // back unchanged only if such characters are written as references. Setup is element text,
    // which covers the other way of storing them.
    for (const wchar_t* text :
         {L"a & <b> \"c\" 'd' &amp;", L"caf\u00e9 \U0001F600", L" padded\n", L" \t\n", L""}) {
        const InterpreterPtr written = MakeWithAllFieldsSet();
        written->SetDisplayName(text);
        written->SetSetup(text);
        for (const bool compact : {true, false}) {
            CConfigInterpreter read = Load(ToUtf8(written->GetXml(compact)));
            EXPECT_EQ(read.GetDisplayName(), text);
            EXPECT_EQ(read.GetSetup(), text);
            EXPECT_EQ(read.GetXml(true), written->GetXml(true));
        }
    }
}

TEST(Interpreter, ChangesAFlagFromItsDefaultOnlyForTheOppositeWord)
{
    using I = CConfigInterpreter;
    // The first four are off by default and the last two on, so each word is tried against both
    // defaults.
    const std::pair<std::string, bool (I::*)()> flags[] = {
        {"a", &I::IsActive},     {"sm", &I::IsSafeMode},    {"isf", &I::UseISFilter},
        {"ex", &I::IsExpensive}, {"aif", &I::AllowIFilter}, {"sb", &I::SearchBinary}};
    // The text, then what it means for a flag that is off by default and for one that is on.
    const std::tuple<const char*, bool, bool> texts[] = {{"YES", true, true},   {"No", false, false},
                                                         {" yes", false, true}, {"no ", false, true},
                                                         {"true", false, true}, {"0", false, true}};
    for (const auto& [name, get] : flags) {
        for (const auto& [text, whenOff, whenOn] : texts) {
            // A new interpreter tells the flag's default and so picks the column. For example "
            // yes", with its space, isn't the word and leaves an off flag off and an on flag on.
            const bool expected = (I().*get)() ? whenOn : whenOff;
            EXPECT_EQ((Load("<ic><" + name + " v='" + text + "'/></ic>").*get)(), expected) << name << text;
        }
    }
}

TEST(Interpreter, ReadsANumberOutOfRangeAsZero)
{
    // Digits are read up to the first other character, and 65534 is the highest value kept. The
    // last number is 2^32 + 1, which would come out as 1 if it were cut to 32 bits.
    const std::pair<std::string, int> cases[] = {{"65534", 65534}, {"65535", 0},   {"-2", 0},
                                                 {" +12ab", 12},   {"letters", 0}, {"4294967297", 0}};
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(Load("<ic><vn>" + text + "</vn></ic>").GetVersion(), number) << text;
    }
}

TEST(Interpreter, PicksTheFormByItsRoot)
{
    // In the compact form an attribute wins over the text even when it is empty, the first of two
    // equal elements counts, and long names are ignored. The full form wins even after a compact
    // one, and there the attribute is ignored.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"<ic><dn v='attribute'>text</dn></ic>", L"attribute"},
        {"<ic><dn v=''>text</dn></ic>", L""},
        {"<ic><dn>first</dn><dn>second</dn></ic>", L"first"},
        {"<ic><displayname>long</displayname></ic>", L""},
        {"<ic><dn v='compact'/></ic><InterpreterConfig><displayname "
         "v='no'>full</displayname></InterpreterConfig>",
         L"full"},
    };
    for (const auto& [xml, name] : cases) {
        EXPECT_EQ(Load(xml).GetDisplayName(), name) << xml;
    }
}

TEST(Interpreter, LoadingReplacesEveryFieldOrNone)
{
    const CapturedLog log;
    const InterpreterPtr zip = MakeWithAllFieldsSet();

    EXPECT_EQ(zip->LoadXml(""), CP_E_INVALID_DATA);
    EXPECT_EQ(log.Count(L"Loading interpreter xml config failed: 13 "), 1);
    EXPECT_EQ(zip->LoadXml("<other><dn v='x'/></other>"), CP_E_INVALID_DATA);
    EXPECT_EQ(log.Count(L"Looking for interpreter config xml"), 1);
    // Both failed loads, of empty text and of a foreign root, have left the fields untouched.
    EXPECT_EQ(zip->GetXml(true), MakeWithAllFieldsSet()->GetXml(true));

    // An element that is absent resets its field to the default, so nothing of the earlier
    // settings remains.
    EXPECT_EQ(zip->LoadXml("<ic/>"), S_OK);
    EXPECT_EQ(zip->GetXml(true), CConfigInterpreter().GetXml(true));
}

TEST(Interpreter, MatchesItsPresentFileTypes)
{
    // Pieces aren't trimmed, so the last one is " txt" with its space and doesn't match "txt". The
    // empty piece matches nothing, not even an empty extension.
    const InterpreterPtr interpreter = Make({.fileTypes = L"pdf,,rtf, txt"});
    EXPECT_TRUE(interpreter->MatchesFileType(L"PDF"));
    EXPECT_TRUE(interpreter->MatchesFileType(L"rtf"));
    EXPECT_FALSE(interpreter->MatchesFileType(L"txt"));
    EXPECT_FALSE(interpreter->MatchesFileType(L""));

    // Taken before the change, the clone must keep matching the old file types.
    const InterpreterPtr clone = interpreter->Clone();
    interpreter->SetFileTypes(L"doc");
    EXPECT_FALSE(interpreter->MatchesFileType(L"pdf"));
    EXPECT_TRUE(interpreter->MatchesFileType(L"doc"));
    EXPECT_TRUE(clone->MatchesFileType(L"pdf"));

    // Loading has to replace the file types used for matching as well, and it puts them and the
    // unique name into lower case.
    ASSERT_EQ(interpreter->LoadXml("<ic><un v='ABC'/><ft v='XLS'/></ic>"), S_OK);
    EXPECT_FALSE(interpreter->MatchesFileType(L"doc"));
    EXPECT_EQ(interpreter->GetFileTypes(), L"xls");
    EXPECT_EQ(interpreter->GetUniqueName(), L"abc");
}

} // namespace
