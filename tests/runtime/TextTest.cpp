/*
 * Exercises the text helpers with fixed inputs and exact expected results. Conversions go between
 * UTF-16 and UTF-8 or a code page; the other cases split, join, replace and escape wide strings,
 * parse a leading number, and pass a number format to Windows. The tests share no state.
 */
#include "runtime/Text.h"

#include "runtime/Encoding.h"

#include <fennick/NumberFormat.h>

#include <gmock/gmock.h>

#include <climits>

using testing::ElementsAre;

namespace {

TEST(Text, ConvertsBetweenEncodingsAndReplacesWhatIsInvalid)
{
    const std::wstring wide = L"a\u00e9\U0001F600";
    EXPECT_EQ(ToUtf8(wide), "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, ToUtf8(wide)), wide);
    EXPECT_EQ(ToWide(CP_UTF8, "a\xff"), L"a\ufffd");
    // U+0141 has the low byte 0x41, an "A", so a check for ASCII that looked at that byte alone
    // would yield "A".
    EXPECT_EQ(ToUtf8(L"\u0141"), "\xc5\x81") << "its low byte is ASCII";
    EXPECT_EQ(ToWide(1252, "\x80"), L"\u20ac");

    // A failed conversion must leave the output as it was, while a null source succeeds and
    // empties it.
    std::wstring out = L"unchanged";
    EXPECT_EQ(MultiByteToWide(/*no such code page*/ 54321, "a", 1, &out), E_FAIL);
    EXPECT_EQ(out, L"unchanged");
    EXPECT_EQ(MultiByteToWide(CP_UTF8, nullptr, -1, &out), S_OK);
    EXPECT_EQ(out, L"");
}

TEST(Text, SplitsJoinsAndReplaces)
{
    std::vector<std::wstring> items{L"old"};
    // The result counts the whole vector, "old" included. Empty pieces are dropped, and \x05
    // stands for a literal separator, so "b\x05z" becomes "b,z".
    EXPECT_EQ(SplitString(L"a,,b\x05z,", L",", items), 3);
    EXPECT_THAT(items, ElementsAre(L"old", L"a", L"b,z"));
    std::vector<std::wstring> longer;
    EXPECT_EQ(SplitString(L"a\x06"
                          L"b;;;c\x05;;",
                          L";;", longer),
              3);
    EXPECT_THAT(longer, ElementsAre(L"a", L"b", L";c;;"));
    EXPECT_EQ(JoinStrings(items.begin(), items.end(), L",", true), L"old,a,\"b,z\"");

    std::wstring text = L"aaa";
    // The search goes on behind the inserted text: "aa" at 0 becomes "aaa", and the one "a" left
    // cannot match.
    ReplaceAll(text, L"aa", L"aaa");
    ReplaceAll(text, L"", L"x");
    EXPECT_EQ(text, L"aaaa");

    text = L"<&>'\"";
    EscapeXml(text);
    EXPECT_EQ(text, L"&lt;&amp;&gt;&apos;&quot;");
}

TEST(Text, ReadsTheLeadingNumberWithoutOverflow)
{
    const std::pair<const char*, int> cases[] = {
        {" \t+12abc", 12},
        {"-7", -7},
        {"", 0},
        {"- 1", 0},
        {"x1", 0},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(ParseDecimal(text), number) << text;
    }
}

TEST(Text, TheNumberFormatIsReadyForTheSystem)
{
    const CNumberFormatStruct numbers;
    wchar_t text[32]{};
    ASSERT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, L"1234567", &numbers.format, text, 32), 0);
    EXPECT_STREQ(text, L"1,234,567");
}

} // namespace
