// VaskProtocolInfo: ":" fields with quoted parts, "*" and padding to four fields.
#include "VaskProtocolInfo.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <string>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Parses protocol info texts, compares status and fields with a table, then parses again into an
// object that had failed. Fields collects the fields through the 1-based GetField up to GetCount,
// so whole lists are compared, padding included; a null field shows as "(null)" and cannot pass
// for an empty one. GetElement gives the same fields counted from 0.
std::vector<std::string> Fields(VaskProtocolInfo& pi)
{
    std::vector<std::string> out;
    for (int n = 1; n <= pi.GetCount(); ++n) {
        const char* f = pi.GetField(n);
        out.push_back(f != nullptr ? f : "(null)");
    }
    return out;
}

TEST(VaskProtocolInfo, ParseTable)
{
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> fields;
    };
    // Missing fields are padded with empty ones up to four, but a fifth is kept; a lone "*"
    // instead fills all four. The text a:"x\"y:z" gives a and "x"y:z": the escaped quote does not
    // close the quoted part, so the colon after it does not separate, and the backslash is
    // dropped.
    const Case cases[] = {
        {"*", VASK_OK, {"*", "*", "*", "*"}},
        {"http-get:*:audio/mpeg", VASK_OK, {"http-get", "*", "audio/mpeg", ""}},
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3",
         VASK_OK,
         {"http-get", "*", "audio/mpeg", "DLNA.ORG_PN=MP3"}},
        {"http-get:*:video/mp4:DLNA.ORG_PN=\"A:B\";DLNA.ORG_OP=01",
         VASK_OK,
         {"http-get", "*", "video/mp4", "DLNA.ORG_PN=\"A:B\";DLNA.ORG_OP=01"}},
        {"", VASK_OK, {"", "", "", ""}},
        {"*:*", VASK_OK, {"*", "*", "", ""}},
        {"**", VASK_OK, {"**", "", "", ""}},
        {"a:b:c:d:e", VASK_OK, {"a", "b", "c", "d", "e"}},
        {":::", VASK_OK, {"", "", "", ""}},
        // A backslash escapes only inside quotes; the quotes stay.
        {"a\\:b", VASK_OK, {"a\\", "b", "", ""}},
        {"a:\"x\\\"y:z\"", VASK_OK, {"a", "\"x\"y:z\"", "", ""}},
        {"a:\"x\\\\\":c", VASK_OK, {"a", "\"x\\\"", "c", ""}},
        // Unterminated quotes, also with a backslash right before the end.
        {"http-get:*:x:\"abc", VASK_ERR_FAILURE, {}},
        {"a:\"b\\", VASK_ERR_FAILURE, {}},
        {"\"", VASK_ERR_FAILURE, {}},
        {"\"\\", VASK_ERR_FAILURE, {}},
    };
    for (const Case& c : cases) {
        VaskProtocolInfo pi(c.text);
        EXPECT_EQ(c.rc, pi.GetStatus()) << c.text;
        if (c.rc == VASK_OK) {
            EXPECT_EQ(c.fields, Fields(pi)) << c.text;
            for (int i = 0; i < pi.GetCount(); ++i) {
                EXPECT_STREQ(pi.GetField(i + 1), pi.GetElement(i));
            }
        }
        // Checked for the failed rows too: an object that calls itself valid has at least four
        // fields.
        EXPECT_FALSE(pi.IsValid() && pi.GetCount() < 4) << c.text;
        EXPECT_EQ(nullptr, pi.GetField(0));
        // INT_MIN is the index for which n - 1 would overflow.
        EXPECT_EQ(nullptr, pi.GetField(INT_MIN));
        EXPECT_EQ(nullptr, pi.GetField(pi.GetCount() + 1));
    }
}

TEST(VaskProtocolInfo, ReparseAndSerialize)
{
    VaskProtocolInfo pi("a:\"open");
    EXPECT_FALSE(pi.IsValid());
    EXPECT_EQ(VASK_OK, pi.Parse("rtsp-rtp-udp:*:video/mpeg:*"));
    EXPECT_TRUE(pi.IsValid());
    EXPECT_STREQ("rtsp-rtp-udp", pi.GetField(1));
    EXPECT_STREQ("*", pi.GetField(4));

    char buf[64];
    EXPECT_EQ(VASK_ERR_FAILURE, pi.Serialize(buf, 64)); // not supported
}

} // namespace
