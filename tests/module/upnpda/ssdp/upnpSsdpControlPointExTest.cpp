// The repeated-search control point's prepared M-SEARCH: its own line order, MX digits, a
// null target and the X-AV lines added once.
#include <gtest/gtest.h>

#include "UpnpStatus.h"
#include "upnpSsdpControlPointEx.h"

namespace
{

// Runs createSearchRequest on upnpSsdpControlPointEx and compares the complete datagram text, so a
// moved header or a missing CRLF fails the test. Target and MX are fixed by the constructor, and
// the arguments of the call itself must leave no trace in the text.
TEST(upnpSsdpControlPointEx, PreparedRequestInItsOwnLineOrder)
{
    struct Case {
        const char* target;
        int mx;
        const char* expected;
    };
    const Case cases[] = {
        {"ssdp:all", 120,
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n"
         "MX: 120\r\n\r\n"},
        {nullptr, 7,
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 7\r\n\r\n"},
        {"upnp:rootdevice", 0,
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nST: "
         "upnp:rootdevice\r\n"
         "MX: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        upnpSsdpControlPointEx cp(c.target, c.mx, 4, nullptr);
        ASSERT_TRUE(cp.IsMemoryAllocated());
        char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
        // "ignored" and 99 occur in no row, so a match proves that the constructor's values were
        // used. The null target of the second row removes the ST line instead of leaving it empty.
        ASSERT_EQ(0, cp.createSearchRequest("ignored", 99, buffer));
        EXPECT_STREQ(c.expected, buffer);
    }
}

TEST(upnpSsdpControlPointEx, XAvLinesAreAddedOnce)
{
    upnpSsdpControlPointEx cp("ssdp:all", 3, 4, nullptr);
    ASSERT_EQ(0, cp.SetXAvPhysicalUnitInfo("pa=\"Kitchen\""));
    ASSERT_EQ(0, cp.SetXAvClientInfo("av=5.0"));
    char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
    // The second pass would show the X-AV lines twice if the first call had appended them to text
    // kept in the object.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, cp.createSearchRequest(nullptr, 0, buffer));
        EXPECT_STREQ(
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nST: ssdp:all\r\n"
            "MX: 3\r\nX-AV-Physical-Unit-Info: pa=\"Kitchen\"\r\nX-AV-Client-Info: av=5.0\r\n\r\n",
            buffer);
    }
}

} // namespace
