// protocolInfo values: four fields, padding, quoted parts.
#include "UpnpProtocolInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpnpStatus.h"

TEST(UpnpProtocolInfoTest, Fields)
{
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> fields;
    };
    // A lone "*" expands to four fields, and shorter texts are filled up with empty ones to four.
    // A fifth field is kept. Quoted fields keep their quotes but lose the backslashes, and a colon
    // inside them does not split. After an error the fields read so far remain, here "a".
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
        // Fields count from 1 and elements from 0; null behind the last field ends the loop.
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
    // The base reference with a long size selects the list's own overload, which has to refuse as
    // well.
    const UpnpCsv& list = info;
    EXPECT_EQ(UPNP_ERR_INVALID, list.Serialize(buffer, 64L));
    EXPECT_EQ(UPNP_ERR_INVALID, info.AddElementString("x")); // full
}
