// VaskMimeType: type, subtype and parameters, and wildcard matching.
#include "VaskMimeType.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Makes a null pointer comparable and printable while keeping it distinct from an empty string:
// "/" parses to two empty parts, whereas a failed parse gives null for both.
std::string Str(const char* s)
{
    return s != nullptr ? s : "(null)";
}

TEST(VaskMimeType, ParseTable)
{
    struct Case {
        const char* text;
        int rc;
        const char* primary;
        const char* sub;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // The first slash splits the type, so "application/vnd.x/y" keeps "vnd.x/y" as its subtype.
    // Without a slash, as in "*", the subtype is empty rather than null. Blanks around the text
    // and quotes around a parameter value are dropped, and a quote left open fails the whole text.
    const Case cases[] = {
        {"audio/mpeg", VASK_OK, "audio", "mpeg", {}},
        {"audio/*", VASK_OK, "audio", "*", {}},
        {"*", VASK_OK, "*", "", {}},
        {"text/xml; charset=\"utf-8\"", VASK_OK, "text", "xml", {{"charset", "utf-8"}}},
        {"video/mp4;a=1;b=2", VASK_OK, "video", "mp4", {{"a", "1"}, {"b", "2"}}},
        {"application/vnd.x/y", VASK_OK, "application", "vnd.x/y", {}},
        {" image/jpeg ", VASK_OK, "image", "jpeg", {}},
        {"/", VASK_OK, "", "", {}},
        {"", VASK_OK, "", "", {}},
        {"audio/L16;rate=44100;channels=2", VASK_OK, "audio", "L16", {{"rate", "44100"}, {"channels", "2"}}},
        {"audio/mpeg;x=\"", VASK_ERR_FAILURE, nullptr, nullptr, {}},
        {"audio/mpeg;x=\"a\\", VASK_ERR_FAILURE, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        VaskMimeType m(c.text);
        EXPECT_EQ(c.rc, m.GetStatus()) << c.text;
        EXPECT_EQ(Str(c.primary), Str(m.GetPrimaryType())) << c.text;
        EXPECT_EQ(Str(c.sub), Str(m.GetSubType())) << c.text;
        // Stops the test on a mismatch, because the loop below runs to the parsed count and would
        // otherwise index past the end of c.params.
        ASSERT_EQ(static_cast<int>(c.params.size()), m.GetParamCount()) << c.text;
        for (int i = 0; i < m.GetParamCount(); ++i) {
            EXPECT_EQ(c.params[static_cast<size_t>(i)].first, Str(m.GetParamName(i))) << c.text;
            EXPECT_EQ(c.params[static_cast<size_t>(i)].second, Str(m.GetParamValue(i))) << c.text;
        }
        // One past the end and below zero both give null. For the rows that fail to parse the
        // count is 0, so this asks for index 0 of an empty list.
        EXPECT_EQ(nullptr, m.GetParamName(m.GetParamCount()));
        EXPECT_EQ(nullptr, m.GetParamValue(-1));
        // The list view is hidden.
        EXPECT_EQ(nullptr, m.GetName(0));
        EXPECT_EQ(nullptr, m.GetValue(0));
        EXPECT_EQ(nullptr, m.GetElement(0));
    }
}

TEST(VaskMimeType, MatchTable)
{
    struct Case {
        const char* type;
        const char* text;
        bool match;
    };
    // A wildcard counts on either side, letter case is ignored, and parts are compared whole, so
    // "audi" does not match "audio". A null text, or a failed parse on either side, is a plain
    // false.
    const Case cases[] = {
        {"audio/*", "AUDIO/mpeg", true},
        {"audio/*", "video/mp4", false},
        {"*", "video/mp4", true},
        {"*", "anything/at-all", true},
        {"*", "video", true},
        {"*/*", "image/png", true},
        {"audio/mpeg", "audio/MPEG", true},
        {"audio/mpeg", "audio/mp4", false},
        {"audio/mpeg", "*/*", true},
        {"audio/mpeg", "*", true},
        {"audio/mpeg", "audio", true}, // an empty subtype matches any
        {"audio/mpeg", "audio/*", true},
        {"audio/mpeg", "audi/mpeg", false},
        {"audio/mpeg;rate=44100", "audio/mpeg;rate=48000", true}, // parameters not compared
        {"audio/mpeg", "", false},
        {"audio/mpeg", nullptr, false},
        {"audio/mpeg", "audio/mpeg;x=\"", false}, // the text does not parse
        {"audio/mpeg;x=\"", "audio/mpeg", false}, // this type did not parse
    };
    for (const Case& c : cases) {
        VaskMimeType m(c.type);
        EXPECT_EQ(c.match, m.Match(c.text)) << c.type << " ~ " << Str(c.text);
    }
}

TEST(VaskMimeType, ReparseAndSerialize)
{
    VaskMimeType m("audio/mpeg;a=1");
    // The same object is parsed again: the parameter a=1 from the constructor must not survive
    // into a type that has none.
    EXPECT_EQ(VASK_OK, m.Parse("video/mp4"));
    EXPECT_STREQ("video", m.GetPrimaryType());
    EXPECT_EQ(0, m.GetParamCount());
    // The open quote makes this parse fail, and the failure also discards the earlier result. The
    // old "video/mp4" is gone, so matching that very text is false afterwards.
    EXPECT_EQ(VASK_ERR_FAILURE, m.Parse("x/\"y"));
    EXPECT_EQ(nullptr, m.GetPrimaryType());
    EXPECT_FALSE(m.Match("video/mp4"));
    char buf[16];
    EXPECT_EQ(VASK_ERR_FAILURE, m.Serialize(buf, sizeof buf));
}

} // namespace
