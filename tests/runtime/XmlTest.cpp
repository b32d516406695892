/*
 * Feeds the XML wrapper long runs of attributes and character references, and checks that it
 * refuses them as real markup but accepts them where they are harmless text.
 */
#include "runtime/Xml.h"

#include <gtest/gtest.h>

namespace {

bool Parses(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    return ParseXml(xml, document) == tinyxml2::XML_SUCCESS;
}

// The running number keeps attribute names distinct: a0, a1 and so on up to a999.
std::string Repeated(const std::string& before, const std::string& after)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text.append(before).append(std::to_string(i)).append(after);
    }
    return text;
}

TEST(Xml, RefusesTheFloodsThatWouldStallTheParser)
{
    const std::string attributes = Repeated(" a", "='>'");
    EXPECT_FALSE(Parses("<r" + attributes + "/>"));
    // The lone quote inside the comment must not count as the start of a value that hides the
    // attributes after it.
    EXPECT_FALSE(Parses("<!-- <x a=\" --><r" + attributes + "/>"));
    EXPECT_FALSE(Parses("<r>" + Repeated("&#", "") + "</r>"));
}

TEST(Xml, AcceptsWhatOnlyLooksLikeThem)
{
    const std::string attributes = Repeated(" a", "='v'");
    EXPECT_TRUE(
        Parses("<r>" + attributes + "<!-- > <x" + attributes + " --><![CDATA[> <x" + attributes + "]]></r>"));
    EXPECT_TRUE(Parses("<r a=\"" + attributes + "\">" + Repeated("<e a='", "'/>") + "</r>"));
    EXPECT_TRUE(Parses("<r>" + Repeated("&#1", ";") + " a stray &# </r>"));
}

} // namespace
