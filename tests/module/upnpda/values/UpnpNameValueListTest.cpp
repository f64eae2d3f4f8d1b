// Parameter lists: trimmed names, unquoted values, quoted parts holding the separator.
#include "UpnpNameValueList.h"

#include <gtest/gtest.h>

#include "UpnpStatus.h"

TEST(UpnpNameValueListTest, NamesAndValues)
{
    // Blanks around the name and the equals sign are dropped, a name without an equals sign gets
    // an empty value rather than null, and a semicolon inside quotes does not split.
    UpnpNameValueList list(" charset = \"utf-8\" ;level=2;flag;q=\"a;b\"");
    ASSERT_TRUE(list.IsValid());
    ASSERT_EQ(4, list.GetCount());
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {{"charset", "utf-8"}, {"level", "2"}, {"flag", ""}, {"q", "a;b"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(cases[i].name, list.GetName(i));
        EXPECT_STREQ(cases[i].value, list.GetValue(i));
    }
    // Look-up by name ignores case; an unknown name gives null.
    EXPECT_STREQ("utf-8", list.GetParameter("CHARSET"));
    EXPECT_STREQ("a;b", list.GetParameter("Q"));
    EXPECT_EQ(nullptr, list.GetParameter("missing"));
    EXPECT_EQ(nullptr, list.GetName(4));
    EXPECT_EQ(nullptr, list.GetValue(-1));
    // The element keeps its source form with the quotes that GetValue removes.
    EXPECT_STREQ("q=\"a;b\"", list.GetElement(3));
    char buffer[8];
    // This list refuses to be serialised, whatever room the buffer offers.
    EXPECT_EQ(UPNP_ERR_INVALID, list.Serialize(buffer, 8L));

    UpnpNameValueList empty;
    // A list that has parsed nothing answers a look-up with null.
    EXPECT_EQ(nullptr, empty.GetParameter("a"));
    EXPECT_EQ(UPNP_OK, empty.Parse("a=1"));
    EXPECT_STREQ("1", empty.GetParameter("A"));
    EXPECT_EQ(UPNP_OK, empty.Parse("b=2")); // a second parse replaces the first
    EXPECT_EQ(nullptr, empty.GetParameter("a"));
    EXPECT_STREQ("2", empty.GetParameter("b"));
}
