// Comma-separated name=value lists with quoted parts.
#include <gtest/gtest.h>

#include <vector>

#include "VaskPragmaParser.h"
#include "VaskStatus.h"

namespace
{

// Runs Parse on literal lists and checks the elements it leaves, by index through GetName and
// GetValue and by name through GetParameter. The first test makes a new parser for each table row,
// while the second takes one parser through several Parse calls, so that it also shows whether
// elements of an earlier list remain. An Element is one expected pair, listed in the order of the
// text.
struct Element {
    const char* name;
    const char* value;
};

TEST(VaskPragmaParserTest, SplitsElements)
{
    struct Case {
        const char* text;
        std::vector<Element> elements;
    };
    const Case cases[] = {
        {"a=1, b=\"x,y\", c", {{"a", "1"}, {"b", "x,y"}, {"c", ""}}},
        {"", {{"", ""}}},
        {"a=1,", {{"a", "1"}, {"", ""}}},
        {" name \t=\t value ", {{"name", "value"}}},
        {"k=a=b", {{"k", "a=b"}}},
        {"k=\"", {{"k", "\""}}}, // a lone quote keeps its quote
        {"k=\"\"", {{"k", ""}}},
        {"\"a=b,c\"", {{"\"a", "b,c\""}}}, // '=' is found without regard to quotes
        {"u=\"open, never, closed", {{"u", "\"open, never, closed"}}},
        {",,", {{"", ""}, {"", ""}, {"", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VaskPragmaParser parser;
        ASSERT_EQ(parser.Parse(c.text), VASK_OK);
        // Ends the row before the indexed checks if the number differs. A comma separates
        // elements, so ",," gives three empty ones and an empty text still gives one.
        ASSERT_EQ(parser.GetCount(), static_cast<int>(c.elements.size()));
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_STREQ(parser.GetName(static_cast<int>(i)), c.elements[i].name) << i;
            EXPECT_STREQ(parser.GetValue(static_cast<int>(i)), c.elements[i].value) << i;
        }
    }
}

TEST(VaskPragmaParserTest, GetParameterAndReuse)
{
    VaskPragmaParser parser;
    ASSERT_EQ(parser.Parse("DLNA.ORG_PN=MP3, dlna.org_pn=other, Flag"), VASK_OK);
    EXPECT_STREQ(parser.GetParameter("dlna.org_PN"), "MP3"); // the first match wins
    EXPECT_STREQ(parser.GetParameter("flag"), "");
    EXPECT_EQ(parser.GetParameter("missing"), nullptr);
    EXPECT_EQ(parser.GetParameter(nullptr), nullptr);

    ASSERT_EQ(parser.Parse("x=1"), VASK_OK); // replaces the contents
    EXPECT_EQ(parser.GetCount(), 1);
    EXPECT_EQ(parser.GetParameter("flag"), nullptr);

    // A null text is refused and also drops the element x=1, so the count falls from 1 to 0.
    EXPECT_EQ(parser.Parse(nullptr), VASK_ERR_INVALID);
    EXPECT_EQ(parser.GetCount(), 0);
    parser.clear();
    EXPECT_EQ(parser.GetName(0), nullptr);
}

} // namespace
