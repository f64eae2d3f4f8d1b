// The media-server and media-renderer control points search for their own device type by
// default, with the version they were made for, as a multicast listener on the namespace's
// loopback sees; a service-type target is refused before anything is sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "../controlpoint/remote/RemoteNetSupport.h"
#include "UpnpCpStatus.h"
#include "UpnpMRCP.h"
#include "UpnpMSCP.h"

using namespace remotetest;
using namespace ssdptest;

namespace
{

class AvControlPointNet : public DaemonFixture
{
};

TEST_F(AvControlPointNet, DefaultSearchTargets)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup("127.0.0.1"));
    Recorder wire(group);
    UpnpMSCP server1(false);
    UpnpMSCP server2(false, 2);
    UpnpMRCP renderer(false);
    ASSERT_EQ(0, server1.Start());
    ASSERT_EQ(0, server2.Start());
    ASSERT_EQ(0, renderer.Start());
    struct Case {
        const char* name;
        std::function<int()> refresh;
        const char* st; // null: nothing on the wire
        int expected;
    };
    const Case cases[] = {
        {"media server 1", [&] { return server1.RefreshDeviceList(1, nullptr); },
         "urn:schemas-upnp-org:device:MediaServer:1", 0},
        {"media server 2", [&] { return server2.RefreshDeviceList(1, nullptr); },
         "urn:schemas-upnp-org:device:MediaServer:2", 0},
        {"media renderer 1", [&] { return renderer.RefreshDeviceList(1, nullptr); },
         "urn:schemas-upnp-org:device:MediaRenderer:1", 0},
        {"a given target", [&] { return server1.RefreshDeviceList(1, "upnp:rootdevice"); }, "upnp:rootdevice",
         0},
        {"a service type",
         [&] { return server1.RefreshDeviceList(1, "urn:schemas-upnp-org:service:ContentDirectory:1"); },
         nullptr, UPNP_CP_ERR_SERVICE_SEARCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire.Clear();
        EXPECT_EQ(c.expected, c.refresh());
        if (c.st != nullptr) {
            EXPECT_TRUE(wire.WaitFor(std::string("ST: ") + c.st, 1, 5000));
        } else {
            usleep(300 * 1000); // a search would have sent its first request by now
            EXPECT_TRUE(wire.Matching("M-SEARCH").empty());
        }
    }
    server1.Stop();
    server2.Stop();
    renderer.Stop();
}

} // namespace
