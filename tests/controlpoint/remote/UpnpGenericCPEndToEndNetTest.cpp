// The control point against a device on the network: the MAC address of a device on the
// far end of a veth pair, a host that does not answer ARP, and a device seen by its SSDP
// alive whose tree is built and whose action is called (the device is played by an HTTP
// peer that serves its description, SCPD and SOAP answers).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "RemoteNetSupport.h"
#include "RemoteTestSupport.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"

using namespace remotetest;
using namespace ssdptest;

namespace
{

class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = UpnpCpService::convertActionInArgError(converter.SetValue("Channel", "Master"));
        }
    }
    unsigned int volume = 0;

  protected:
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        return UpnpCpService::convertActionOutArgError(converter.GetValue("CurrentVolume", &volume));
    }
};

class AliveObserver : public UpnpCpObserver
{
  public:
    void NotifyAdvertisement(UpnpCpSsdpInfo* info, void*) override
    {
        if (info->GetUDN() != nullptr && std::string(info->GetUDN()) == "uuid:e2e" &&
            info->GetNotificationType() == UpnpCpSsdpInfo::NOTIFICATION_ALIVE) {
            ++m_alives;
        }
    }
    std::atomic<int> m_alives{0};
};

const std::string kType = "urn:schemas-upnp-org:device:MediaRenderer:1";

// The pool keeps alives that name a device type.
std::string Alive(const std::string& udn, const std::string& location)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " +
           location + "\r\nNT: " + kType + "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn +
           "::" + kType + "\r\n\r\n";
}

class EndToEndNet : public DaemonFixture
{
  protected:
    void TearDown() override
    {
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(EndToEndNet, AliveTreeAndAction)
{
    PirlRoutePeer device;
    device.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:e2e")));
    device.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    device.Set("/ctl", VolumeResponse("<CurrentVolume>42</CurrentVolume>"));
    AliveObserver observer;
    m_cp.reset(new UpnpGenericCP(true));
    m_cp->SetObserver(&observer);
    ASSERT_EQ(0, m_cp->SetEventPort(40300));
    ASSERT_EQ(0, m_cp->Start());

    UdpSocket socket;
    ASSERT_TRUE(socket.Bind("127.0.0.1", 0));
    ASSERT_TRUE(socket.SetMulticastInterface("127.0.0.1"));
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            socket.SendToGroup(Alive("uuid:e2e", device.Url("/d.xml")));
            return observer.m_alives.load() > 0;
        },
        10000, 100));
    EXPECT_TRUE(m_cp->IsAvailable("uuid:e2e"));

    int error = -1;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:e2e", &error));
    ASSERT_NE(nullptr, root) << error;
    EXPECT_EQ("Name uuid:e2e", std::string(root->m_friendlyName));
    EXPECT_EQ(2, root->GetChildCount());
    UpnpCpService* service = root->GetService("urn:schemas-upnp-org:service:RenderingControl", 1);
    ASSERT_NE(nullptr, service);
    GetVolume action(service);
    EXPECT_EQ(0, action.Execute());
    EXPECT_EQ(42u, action.volume);
    EXPECT_EQ(1, device.Requests("/ctl"));
    EXPECT_EQ(0, m_cp->Stop()); // before the observer goes
}

TEST_F(EndToEndNet, MacAddressOfADeviceOnTheFarEndOfAVethPair)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    ASSERT_EQ(0, UpnpGenericCP::AddNwIf(peer.LocalIf().c_str(), nullptr));
    ASSERT_EQ(0, UpnpGenericCP::Enable(peer.LocalIf().c_str(), nullptr));
    m_cp.reset(new UpnpGenericCP(false));
    ASSERT_EQ(0, m_cp->Start());

    // The device's HTTP side runs in the peer's namespace for a few seconds.
    const int port = 8080;
    pid_t server = peer.StartInPeer([&] {
        PirlRoutePeer http(peer.PeerAddr().c_str(), port);
        if (!http.IsListening()) {
            return 1;
        }
        http.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:far")));
        int64_t until = PirlNowMs() + 8000;
        while (PirlNowMs() < until && http.Requests("/d.xml") == 0) {
            usleep(20 * 1000);
        }
        usleep(200 * 1000);
        return 0;
    });
    std::string location = "http://" + peer.PeerAddr() + ":" + std::to_string(port) + "/d.xml";
    AddRecord("uuid:far", location);
    std::unique_ptr<UpnpCpGenericDevice> root;
    int error = 0;
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            upnpCpDiscovery record;
            if (!Record("uuid:far", &record)) {
                AddRecord("uuid:far", location); // a refused connect frees the record
            }
            root.reset(m_cp->GetDevice("uuid:far", &error));
            return root != nullptr;
        },
        6000, 100));
    EXPECT_EQ(0, PirlVethPeer::Wait(server, 10000));
    std::string mac = peer.PeerMac();
    mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
    EXPECT_EQ(mac, std::string(root->m_macAddress));
    EXPECT_EQ(mac, std::string(root->GetChild(0)->m_macAddress));

    // A host on the subnet that does not answer ends the lookup empty.
    UpnpCpDeviceFactory factory(m_cp.get());
    char buffer[18] = "x";
    factory.GetMacAddress(peer.UnusedAddr().c_str(), buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
    factory.GetMacAddress("127.0.0.1", buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
}

} // namespace
