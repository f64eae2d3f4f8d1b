// MIME types: the two type parts, parameters, and the wildcard match.
#include "UpnpMimeType.h"

#include <gtest/gtest.h>

TEST(UpnpMimeTypeTest, PartsParametersAndMatch)
{
    UpnpMimeType type("audio/mpeg;charset=x");
    ASSERT_TRUE(type.IsValid());
    EXPECT_STREQ("audio", type.GetPrimaryType());
    EXPECT_STREQ("mpeg", type.GetSubType());
    ASSERT_EQ(1, type.GetParamCount());
    EXPECT_STREQ("charset", type.GetParamName(0));
    EXPECT_STREQ("x", type.GetParamValue(0));
    // An index past the end or below zero gives null.
    EXPECT_EQ(nullptr, type.GetParamName(1));
    EXPECT_EQ(nullptr, type.GetParamValue(-1));
    // The generic name and value getters return null even for index 0, where a parameter exists;
    // parameters are reached through the GetParam calls.
    EXPECT_EQ(nullptr, type.GetName(0));
    EXPECT_EQ(nullptr, type.GetValue(0));

    struct Case {
        const char* pattern;
        bool matches;
    };
    // Matching ignores case and the parameters of the pattern. A pattern without a subtype accepts
    // any subtype, so "audio" matches, but an empty pattern matches nothing.
    const Case cases[] = {{"audio/*", true}, {"*/*", true},         {"AUDIO/MPEG", true},
                          {"audio", true},   {"video/mpeg", false}, {"audio/mp4", false},
                          {"", false},       {"*/mpeg;q=1", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.matches, type.Match(c.pattern)) << c.pattern;
    }
    // A lone "*" leaves the subtype empty and still matches a full type.
    UpnpMimeType wildcard("*");
    EXPECT_STREQ("*", wildcard.GetPrimaryType());
    EXPECT_STREQ("", wildcard.GetSubType());
    EXPECT_TRUE(wildcard.Match("video/mp4"));
    EXPECT_FALSE(type.Match(nullptr));
    // The unclosed quote makes the type invalid; its parts are then null and it matches nothing.
    UpnpMimeType broken("a/\"b");
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(nullptr, broken.GetPrimaryType());
    EXPECT_FALSE(broken.Match("a/b"));
}
