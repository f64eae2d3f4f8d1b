// The GENA control point's address list: what Start accepts, and the callback port lookup.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "UpnpAddress.h"
#include "UpnpGenaControlPoint.h"
#include "VaskStatus.h"

namespace
{

// Builds the socket address that a look-up takes. The port field stays 0, since GetPortNumber is
// asked for the port by address.
sockaddr_in ipv4(const char* text)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

TEST(UpnpGenaControlPointTest, StartChecksTheAddresses)
{
    // The pairs 1023 and 1024, and 65535 and 65536, mark both ends of the accepted range, with 80
    // as the exception below it. -1 is not taken as a wildcard.
    struct Case {
        const char* name;
        std::vector<UpnpAddress> addresses;
        int result;
    } const cases[] = {
        {"port 80", {{"192.168.0.2", 80}}, 0},
        {"ports 1024 and 65535", {{"192.168.0.2", 1024}, {"192.168.0.3", 65535}}, 0},
        {"port 443", {{"192.168.0.2", 443}}, VASK_ERR_INVALID},
        {"port 1023", {{"192.168.0.2", 1023}}, VASK_ERR_INVALID},
        {"port 65536", {{"192.168.0.2", 65536}}, VASK_ERR_INVALID},
        {"any port", {{"192.168.0.2", -1}}, VASK_ERR_INVALID},
        {"no address text", {{nullptr, 8080}}, VASK_ERR_INVALID},
        {"the same address twice", {{"192.168.0.2", 8080}, {"192.168.0.2", 8081}}, VASK_ERR_INVALID},
        {"no addresses", {}, VASK_ERR_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpnpGenaControlPoint cp;
        // An empty list is passed as a null pointer with a count of 0.
        EXPECT_EQ(c.result, cp.Start(c.addresses.empty() ? nullptr : c.addresses.data(),
                                     static_cast<unsigned int>(c.addresses.size()), nullptr));
        // A refused Start must leave nothing to stop, so Stop then reports a state error.
        EXPECT_EQ(c.result == 0 ? 0 : VASK_ERR_STATE, cp.Stop());
    }
}

TEST(UpnpGenaControlPointTest, PortOfALocalAddress)
{
    UpnpGenaControlPoint cp;
    sockaddr_in first = ipv4("192.168.0.2");
    EXPECT_EQ(-1, cp.GetPortNumber(&first)); // not started
    // A writable array, so the caller's text can be changed after Start.
    char text[] = "192.168.0.2";
    const UpnpAddress addresses[] = {{text, 8080}, {"192.168.0.3", 80}};
    ASSERT_EQ(0, cp.Start(addresses, 2, nullptr));
    text[0] = '9'; // the list holds copies
    EXPECT_EQ(VASK_ERR_STATE, cp.Start(addresses, 2, nullptr));
    sockaddr_in second = ipv4("192.168.0.3");
    sockaddr_in other = ipv4("192.168.0.4");
    EXPECT_EQ(8080, cp.GetPortNumber(&first));
    EXPECT_EQ(80, cp.GetPortNumber(&second));
    EXPECT_EQ(-1, cp.GetPortNumber(&other));
    EXPECT_EQ(-1, cp.GetPortNumber(nullptr));
    EXPECT_EQ(0, cp.Stop());
    // Stop ends the look-ups: an address found a moment ago gives -1 again.
    EXPECT_EQ(-1, cp.GetPortNumber(&first));
}

} // namespace
