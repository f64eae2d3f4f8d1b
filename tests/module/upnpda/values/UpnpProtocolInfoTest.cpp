// protocolInfo values, parameter lists and MIME types of the UPnP value family.
#include "UpnpProtocolInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpnpMimeType.h"
#include "UpnpNameValueList.h"
#include "UpnpStatus.h"

TEST(UpnpProtocolInfoTest, Fields)
{
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"*", UPNP_OK, {"*", "*", "*", "*"}},
        {"http-get:*:audio/mpeg", UPNP_OK, {"http-get", "*", "audio/mpeg", ""}},
        {"", UPNP_OK, {"", "", "", ""}},
        {"a:\"b:c\":d:e", UPNP_OK, {"a", "\"b:c\"", "d", "e"}},
        {"a:b:c:d:e", UPNP_OK, {"a", "b", "c", "d", "e"}},
        {"a:\"b\\\"c\":d:e", UPNP_OK, {"a", "\"b\"c\"", "d", "e"}},
        {"a:\"b", UPNP_ERR_INVALID, {"a"}},
    };
    for (const Case& c : cases) {
        UpnpProtocolInfo info(c.text);
        EXPECT_EQ(c.rc, info.GetStatus()) << c.text;
        std::vector<std::string> fields;
        for (int n = 1; info.GetField(n) != nullptr; ++n) {
            fields.push_back(info.GetField(n));
            EXPECT_STREQ(info.GetField(n), info.GetElement(n - 1));
        }
        EXPECT_EQ(c.fields, fields) << c.text;
        EXPECT_EQ(nullptr, info.GetField(0));
    }
    UpnpProtocolInfo info("http-get:*:audio/mpeg:*");
    EXPECT_STREQ("audio/mpeg", info.GetField(3));
    char buffer[64];
    EXPECT_EQ(UPNP_ERR_INVALID, info.Serialize(buffer, 64));
    EXPECT_EQ(UPNP_ERR_INVALID, info.AddElementString("x")); // full
}

TEST(UpnpProtocolInfoTest, ParameterLists)
{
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
    EXPECT_STREQ("utf-8", list.GetParameter("CHARSET"));
    EXPECT_STREQ("a;b", list.GetParameter("Q"));
    EXPECT_EQ(nullptr, list.GetParameter("missing"));
    EXPECT_EQ(nullptr, list.GetName(4));
    EXPECT_EQ(nullptr, list.GetValue(-1));
    EXPECT_STREQ("q=\"a;b\"", list.GetElement(3));
    char buffer[8];
    EXPECT_EQ(UPNP_ERR_INVALID, list.Serialize(buffer, 8L));

    UpnpNameValueList empty;
    EXPECT_EQ(nullptr, empty.GetParameter("a"));
    EXPECT_EQ(UPNP_OK, empty.Parse("a=1"));
    EXPECT_STREQ("1", empty.GetParameter("A"));
    EXPECT_EQ(UPNP_OK, empty.Parse("b=2")); // a second parse replaces the first
    EXPECT_EQ(nullptr, empty.GetParameter("a"));
    EXPECT_STREQ("2", empty.GetParameter("b"));
}

TEST(UpnpProtocolInfoTest, MimeTypes)
{
    UpnpMimeType type("audio/mpeg;charset=x");
    ASSERT_TRUE(type.IsValid());
    EXPECT_STREQ("audio", type.GetPrimaryType());
    EXPECT_STREQ("mpeg", type.GetSubType());
    ASSERT_EQ(1, type.GetParamCount());
    EXPECT_STREQ("charset", type.GetParamName(0));
    EXPECT_STREQ("x", type.GetParamValue(0));
    EXPECT_EQ(nullptr, type.GetParamName(1));
    EXPECT_EQ(nullptr, type.GetParamValue(-1));
    EXPECT_EQ(nullptr, type.GetName(0));
    EXPECT_EQ(nullptr, type.GetValue(0));

    struct Case {
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {{"audio/*", true}, {"*/*", true},         {"AUDIO/MPEG", true},
                          {"audio", true},   {"video/mpeg", false}, {"audio/mp4", false},
                          {"", false},       {"*/mpeg;q=1", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.matches, type.Match(c.pattern)) << c.pattern;
    }
    UpnpMimeType wildcard("*");
    EXPECT_STREQ("*", wildcard.GetPrimaryType());
    EXPECT_STREQ("", wildcard.GetSubType());
    EXPECT_TRUE(wildcard.Match("video/mp4"));
    EXPECT_FALSE(type.Match(nullptr));
    UpnpMimeType broken("a/\"b");
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(nullptr, broken.GetPrimaryType());
    EXPECT_FALSE(broken.Match("a/b"));
}
