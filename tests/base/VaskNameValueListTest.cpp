// VaskNameValueList: ";" pairs with trimming, quoted values and case-blind look-up.
#include "VaskNameValueList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VaskStatus.h"

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens the list so that a row can be checked with one comparison. The "(null)" text keeps a
// missing string apart from an empty one, which is what "flag" without a "=" is expected to give.
Pairs PairsOf(VaskNameValueList& list)
{
    Pairs out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* n = list.GetName(i);
        const char* v = list.GetValue(i);
        out.emplace_back(n != nullptr ? n : "(null)", v != nullptr ? v : "(null)");
    }
    return out;
}

TEST(VaskNameValueList, ParseTable)
{
    struct Case {
        const char* text;
        int rc;
        Pairs pairs;
    };
    // The first "=" splits a pair, so "k==v" gives "k" and "=v". A ";" outside quotes separates
    // pairs even when nothing follows it: "a=1;" has two pairs, the second empty, and the empty
    // text has one. Blanks are trimmed before the outer quotes are removed; single quotes are
    // ordinary characters.
    const Case cases[] = {
        {"a=1;b=\"x;y\"", VASK_OK, {{"a", "1"}, {"b", "x;y"}}},
        {" name = value ;flag; =v ;k==v", VASK_OK, {{"name", "value"}, {"flag", ""}, {"", "v"}, {"k", "=v"}}},
        {"a=\"\"", VASK_OK, {{"a", ""}}},
        {"a= \"v\" \t", VASK_OK, {{"a", "v"}}},
        {"a=\"\\\"q\\\"\"", VASK_OK, {{"a", "\"q\""}}}, // escaped quotes inside: one pair removed
        {"a='v'", VASK_OK, {{"a", "'v'"}}},
        {"a=\"x\"y\"\"", VASK_OK, {{"a", "x\"y\""}}},
        {"", VASK_OK, {{"", ""}}},
        {"a=1;", VASK_OK, {{"a", "1"}, {"", ""}}},
        {"DLNA.ORG_PN=\"A:B\";DLNA.ORG_OP=01", VASK_OK, {{"DLNA.ORG_PN", "A:B"}, {"DLNA.ORG_OP", "01"}}},
        {"a=\"x", VASK_ERR_FAILURE, {}},
        {"a=x\"", VASK_ERR_FAILURE, {}},
        {"a=1;b=\"x\\", VASK_ERR_FAILURE, {}}, // backslash at the end inside a quote
        {"a=\"x\\\"", VASK_ERR_FAILURE, {}},   // the only closing quote is escaped
    };
    for (const Case& c : cases) {
        VaskNameValueList list(c.text);
        EXPECT_EQ(c.rc, list.GetStatus()) << c.text;
        EXPECT_EQ(c.pairs, PairsOf(list)) << c.text;
        if (c.rc != VASK_OK) {
            EXPECT_EQ(0, list.GetCount()); // everything freed
            EXPECT_EQ(nullptr, list.GetParameter("a"));
        }
        // For the rows that fail the count is 0, so this also checks index 0 of a list that was
        // emptied.
        EXPECT_EQ(nullptr, list.GetName(list.GetCount()));
        EXPECT_EQ(nullptr, list.GetValue(-1));
    }
}

TEST(VaskNameValueList, ElementsKeepTheRawPairs)
{
    // The quoted ";" does not split, so there are two elements. Unlike the name and value, an
    // element keeps its surrounding blanks and its quotes.
    VaskNameValueList list("a=1; b=\"x;y\" ");
    ASSERT_EQ(2, list.GetCount());
    EXPECT_STREQ("a=1", list.GetElement(0));
    EXPECT_STREQ(" b=\"x;y\" ", list.GetElement(1));
}

TEST(VaskNameValueList, GetParameterIgnoresCaseAndTakesTheFirst)
{
    // "a" and "A" are the same name to the look-up, so the later A=2 stays in the list but is
    // hidden behind the first pair.
    VaskNameValueList list("a=1;b=\"x;y\";A=2;Dlna.Org_Op=10");
    ASSERT_TRUE(list.IsValid());
    EXPECT_STREQ("1", list.GetParameter("a"));
    EXPECT_STREQ("1", list.GetParameter("A"));
    EXPECT_STREQ("x;y", list.GetParameter("B"));
    EXPECT_STREQ("10", list.GetParameter("DLNA.ORG_OP"));
    EXPECT_EQ(nullptr, list.GetParameter("c"));
    EXPECT_EQ(nullptr, list.GetParameter(nullptr));

    VaskNameValueList empty;
    EXPECT_EQ(nullptr, empty.GetParameter("a"));
    char buf[16];
    EXPECT_EQ(VASK_ERR_FAILURE, list.Serialize(buf, sizeof buf)); // not supported
}

TEST(VaskNameValueList, ReparseReplacesEverything)
{
    VaskNameValueList list("a=1;b=2;c=3");
    // A failed parse does not fall back to the three earlier pairs, yet the list stays usable and
    // the next parse succeeds.
    EXPECT_EQ(VASK_ERR_FAILURE, list.Parse("x=\"open"));
    EXPECT_EQ(nullptr, list.GetParameter("a"));
    EXPECT_EQ(VASK_OK, list.Parse("x=9"));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Pairs{{"x", "9"}}), PairsOf(list));
    list.clear();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(nullptr, list.GetParameter("x"));
}

} // namespace
