// SSDP between two hosts joined by a veth pair: the device answers on the interface that got
// the search, the control point hears an alive once though it listens on two interfaces, and
// searches from outside the receiving interface's subnet get no answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>

#include "PplSocket.h"
#include "SsdpDescriptions.h"
#include "SsdpTestSupport.h"
#include "UpnpStatus.h"
#include "upnpSsdpControlPoint.h"
#include "upnpSsdpDevice.h"

using namespace ssdptest;

namespace
{

const char kLo[] = "127.0.0.1";
// Host B's address in a subnet that A's interfaces do not hold; A has an on-link route to it.
const char kOtherSubnetAddr[] = "198.19.5.2";

std::string Search(const std::string& st)
{
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: " +
           st + "\r\n\r\n";
}

class SsdpTwoHostsNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(EnableLoopbackMulticast());
        ASSERT_TRUE(m_peer.Up()) << m_peer.Error();
        ASSERT_EQ(0, m_peer.PeerSh("ip route replace 224.0.0.0/4 dev " + m_peer.PeerIf()));
        ASSERT_EQ(0, PirlVethPeer::Sh("ip route replace 224.0.0.0/4 dev lo"));
    }

    // In host B: sends one search from (from, any port) out of B's veth end and returns the
    // number of answers within 2.5 s, or 100 + n when an answer's LOCATION is not on A's
    // veth address.
    int SearchFromPeer(const std::string& from)
    {
        const std::string peerAddr = m_peer.PeerAddr();
        const std::string expected = "LOCATION: http://" + m_peer.LocalAddr() + ":8080/desc.xml\r\n";
        return m_peer.RunInPeer([&] {
            UdpSocket searcher;
            if (!searcher.Bind(from, 0) || !searcher.SetMulticastInterface(peerAddr) ||
                !searcher.SendToGroup(Search("upnp:rootdevice"))) {
                return 90;
            }
            int answers = 0;
            bool wrong = false;
            const int64_t end = PirlNowMs() + 2500;
            for (int64_t now = PirlNowMs(); now < end; now = PirlNowMs()) {
                std::string text;
                if (searcher.Receive(static_cast<int>(end - now), &text)) {
                    ++answers;
                    wrong = wrong || text.find(expected) == std::string::npos;
                }
            }
            return wrong ? 100 + answers : answers;
        });
    }

    PirlVethPeer m_peer;
};

TEST_F(SsdpTwoHostsNet, DeviceAnswersOnTheInterfaceThatGotTheSearch)
{
    const std::string root = ExampleRoot();
    upnpSsdpDevice device(nullptr);
    ASSERT_EQ(0, device.SetDeviceDescription("/desc.xml", root.c_str()));
    UpnpAddress list[] = {{kLo, 8080}, {m_peer.LocalAddr().c_str(), 8080}};
    ASSERT_EQ(0, device.Start(list, 2, 4));
    EXPECT_EQ(1, SearchFromPeer(m_peer.PeerAddr()));
    EXPECT_EQ(0, device.Stop());
}

TEST_F(SsdpTwoHostsNet, SearchesFromAnotherSubnetGetNoAnswer)
{
    ASSERT_EQ(0,
              m_peer.PeerSh(std::string("ip addr add ") + kOtherSubnetAddr + "/24 dev " + m_peer.PeerIf()));
    ASSERT_EQ(0, PirlVethPeer::Sh("ip route replace 198.19.5.0/24 dev " + m_peer.LocalIf()));
    const std::string root = ExampleRoot();
    upnpSsdpDevice device(nullptr);
    ASSERT_EQ(0, device.SetDeviceDescription("/desc.xml", root.c_str()));
    UpnpAddress list[] = {{m_peer.LocalAddr().c_str(), 8080}};
    ASSERT_EQ(0, device.Start(list, 1, 4));
    EXPECT_EQ(0, SearchFromPeer(kOtherSubnetAddr));
    EXPECT_EQ(1, SearchFromPeer(m_peer.PeerAddr()));
    EXPECT_EQ(0, device.Stop());
}

std::atomic<int> gAlives{0};

int CountAlive(UpnpCpSsdpInfo* info, void*)
{
    if (info->GetNotificationType() == UpnpCpSsdpInfo::NOTIFICATION_ALIVE) {
        ++gAlives;
    }
    return 0;
}

TEST_F(SsdpTwoHostsNet, ControlPointOnTwoInterfacesHearsAnAliveOnce)
{
    {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        const PplStatus status = PplSocketSetMulticastAll(fd, 0);
        close(fd);
        if (status == PPL_STATUS_NOT_SUPPORTED) {
            GTEST_SKIP()
                << "IP_MULTICAST_ALL is not supported here (qemu-user lacks it): every receive socket "
                   "gets the group traffic of both interfaces";
        }
    }
    upnpSsdpControlPoint cp(CountAlive);
    UpnpAddress list[] = {{kLo, -1}, {m_peer.LocalAddr().c_str(), -1}};
    ASSERT_EQ(0, cp.Start(list, 2, 4));
    gAlives = 0;
    const std::string peerAddr = m_peer.PeerAddr();
    ASSERT_EQ(0, m_peer.RunInPeer([&] {
        UdpSocket device;
        const std::string alive =
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: "
            "http://" +
            peerAddr +
            ":8080/d.xml\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: "
            "uuid:b::upnp:rootdevice\r\n\r\n";
        return device.Bind(peerAddr, 0) && device.SetMulticastInterface(peerAddr) && device.SendToGroup(alive)
                   ? 0
                   : 1;
    }));
    ASSERT_TRUE(PirlWaitUntil([] { return gAlives.load() >= 1; }, 5000));
    PplThreadSleep(700);
    EXPECT_EQ(1, gAlives.load());
    EXPECT_EQ(0, cp.Stop());
}

} // namespace
