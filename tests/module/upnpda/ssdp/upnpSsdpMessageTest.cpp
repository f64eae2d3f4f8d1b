// SSDP message writers: the exact bytes of each message, MX digits, the 509-byte limit and
// refused X-AV values and extra headers.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "UpnpStatus.h"
#include "VaskArrayMapT.h"
#include "upnpSsdpBase.h"
#include "upnpSsdpMessage.h"

namespace
{

// Checks the SSDP message writers by comparing complete output strings, so header order, spacing,
// line ends and the closing blank line all count. A common set of example fields feeds the
// advertisement and search-response tests, and each test changes just the fields it is about. The
// search request takes its values as plain arguments and is used to probe the MX digits and the
// exact size limit. The last test covers values a writer refuses: advertisements fail as a whole,
// while search messages go out without the offending header.
upnpSsdpMessageFields exampleFields()
{
    upnpSsdpMessageFields f;
    f.ipAddress = "198.18.0.1";
    f.port = 8080;
    f.path = "/desc.xml";
    f.server = upnpSsdpMessage::m_DEFAULT_SERVER_NAME;
    f.type = "urn:schemas-upnp-org:device:MediaServer:1";
    f.usn = "uuid:1234::urn:schemas-upnp-org:device:MediaServer:1";
    f.physicalUnitInfo = nullptr;
    f.serverInfo = nullptr;
    return f;
}

TEST(upnpSsdpMessage, ExactBytesOfEachMessage)
{
    // The writers are passed no separate size, so the buffer is declared with m_SEND_BUFFER_SIZE,
    // the limit they measure a message against.
    char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
    upnpSsdpMessageFields f = exampleFields();

    ASSERT_EQ(0, upnpSsdpMessage::BuildAlive(f, nullptr, buffer));
    EXPECT_STREQ("NOTIFY * HTTP/1.1\r\n"
                 "HOST: 239.255.255.250:1900\r\n"
                 "CACHE-CONTROL: max-age=1800\r\n"
                 "LOCATION: http://198.18.0.1:8080/desc.xml\r\n"
                 "NT: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "NTS: ssdp:alive\r\n"
                 "SERVER: FedoraCore/2 UPnP/1.0 VASK-X/1.9.1\r\n"
                 "USN: uuid:1234::urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "\r\n",
                 buffer);

    // With both fields null the alive above had no X-AV lines. They stay set from here on, so the
    // byebye and the search response must both carry them.
    f.physicalUnitInfo = "pa=\"Living room\"";
    f.serverInfo = "av=5.0; cn=\"Maker\"";
    VaskArrayMapT<VaskString, VaskString> extra;
    extra.put("X-First", "1");
    // An entry whose key is the NONE string is passed over without failing the message. The
    // headers on either side of it still come out in the order they were put.
    extra.put(VaskString(VaskString::NONE), "skipped");
    extra.put("X-Second", "2");
    ASSERT_EQ(0, upnpSsdpMessage::BuildByebye(f, &extra, buffer));
    EXPECT_STREQ("NOTIFY * HTTP/1.1\r\n"
                 "HOST: 239.255.255.250:1900\r\n"
                 "NT: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "NTS: ssdp:byebye\r\n"
                 "USN: uuid:1234::urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "X-AV-Physical-Unit-Info: pa=\"Living room\"\r\n"
                 "X-AV-Server-Info: av=5.0; cn=\"Maker\"\r\n"
                 "X-First: 1\r\n"
                 "X-Second: 2\r\n"
                 "\r\n",
                 buffer);

    // The same type field that was written as NT in the notifications appears here as ST.
    ASSERT_EQ(0, upnpSsdpMessage::BuildSearchResponse(f, buffer));
    EXPECT_STREQ("HTTP/1.1 200 OK\r\n"
                 "CACHE-CONTROL: max-age=1800\r\n"
                 "EXT: \r\n"
                 "LOCATION: http://198.18.0.1:8080/desc.xml\r\n"
                 "SERVER: FedoraCore/2 UPnP/1.0 VASK-X/1.9.1\r\n"
                 "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "USN: uuid:1234::urn:schemas-upnp-org:device:MediaServer:1\r\n"
                 "X-AV-Physical-Unit-Info: pa=\"Living room\"\r\n"
                 "X-AV-Server-Info: av=5.0; cn=\"Maker\"\r\n"
                 "\r\n",
                 buffer);
}

TEST(upnpSsdpMessage, SearchRequestAndItsMxDigits)
{
    struct Case {
        int mx;
        const char* clientInfo;
        const char* expected;
    };
    // One and three digit values show that MX is written in full, and a null client info leaves
    // its header out.
    const Case cases[] = {
        {7, nullptr,
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: ssdp:all\r\nMAN: \"ssdp:discover\"\r\n"
         "MX: 7\r\n\r\n"},
        {120, "av=5.0; cn=\"Maker\"",
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: ssdp:all\r\nMAN: \"ssdp:discover\"\r\n"
         "MX: 120\r\nX-AV-Client-Info: av=5.0; cn=\"Maker\"\r\n\r\n"},
        // A refused X-AV value is left out of a search.
        {3, "a\r\nb",
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: ssdp:all\r\nMAN: \"ssdp:discover\"\r\n"
         "MX: 3\r\n\r\n"},
    };
    for (const Case& c : cases) {
        char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
        ASSERT_EQ(0, upnpSsdpMessage::BuildSearchRequest("ssdp:all", c.mx, nullptr, c.clientInfo, buffer));
        EXPECT_STREQ(c.expected, buffer);
    }
}

TEST(upnpSsdpMessage, MessagesUpTo509BytesWithTheNul)
{
    char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
    ASSERT_EQ(0, upnpSsdpMessage::BuildSearchRequest("", 1, nullptr, nullptr, buffer));
    const size_t bare = strlen(buffer); // the message with an empty ST
    // Each ST character adds one byte, so this length brings the text to m_SEND_BUFFER_SIZE - 1
    // and the terminating NUL takes the last place. One more "s" must then be refused.
    const std::string fits(upnpSsdpBase::m_SEND_BUFFER_SIZE - 1 - bare, 's');
    ASSERT_EQ(0, upnpSsdpMessage::BuildSearchRequest(fits.c_str(), 1, nullptr, nullptr, buffer));
    EXPECT_EQ(size_t(upnpSsdpBase::m_SEND_BUFFER_SIZE - 1), strlen(buffer));
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL,
              upnpSsdpMessage::BuildSearchRequest((fits + "s").c_str(), 1, nullptr, nullptr, buffer));
}

TEST(upnpSsdpMessage, RefusedValuesFailAdvertisementsOnly)
{
    char buffer[upnpSsdpBase::m_SEND_BUFFER_SIZE];
    upnpSsdpMessageFields f = exampleFields();
    // Copied as it stands, the CR LF would end the header and turn the rest of the value into a
    // header line of its own.
    f.serverInfo = "av=5.0\r\nX-Injected: 1";
    EXPECT_EQ(VASK_ERR_INVALID, upnpSsdpMessage::BuildAlive(f, nullptr, buffer));
    EXPECT_EQ(VASK_ERR_INVALID, upnpSsdpMessage::BuildByebye(f, nullptr, buffer));
    // The search response succeeds because it drops the refused value and keeps the other headers.
    ASSERT_EQ(0, upnpSsdpMessage::BuildSearchResponse(f, buffer));
    EXPECT_EQ(nullptr, strstr(buffer, "X-Injected"));

    f = exampleFields();
    VaskArrayMapT<VaskString, VaskString> extra;
    // A lone line feed is enough to refuse an extra header, and unlike the null key above it fails
    // the whole alive.
    extra.put("X-Bad", "line\nbreak");
    EXPECT_EQ(VASK_ERR_INVALID, upnpSsdpMessage::BuildAlive(f, &extra, buffer));

    // X-AV values near their maximum make an alive too long for one datagram.
    const std::string longInfo(upnpSsdpBase::m_SEND_BUFFER_SIZE / 2, 'v');
    // Two halves of the buffer size already fill it to within a byte before any other header is
    // added. The result is the size error and not VASK_ERR_INVALID, so each value passes its own
    // check first.
    f.physicalUnitInfo = longInfo.c_str();
    f.serverInfo = longInfo.c_str();
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, upnpSsdpMessage::BuildAlive(f, nullptr, buffer));

    // A LOCATION over the header set's line limit is simply missing.
    f = exampleFields();
    const std::string longPath = "/" + std::string(9000, 'p');
    f.path = longPath.c_str();
    // The build returns 0 because the long line is gone before the size is measured; 9000 path
    // characters could not fit the buffer.
    ASSERT_EQ(0, upnpSsdpMessage::BuildSearchResponse(f, buffer));
    EXPECT_EQ(nullptr, strstr(buffer, "LOCATION"));
}

} // namespace
