// The control point against devices on the network: our hosted device (the module
// interface of the device side, on loopback) seen by its own SSDP alive, its tree, a typed
// action and a GENA subscription with its initial and a later event; the same through an
// HTTP peer playing the device; the MAC address of a device on the far end of a veth pair
// and of a host that does not answer ARP.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
#include "UpnpDev.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaDevice.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpGenericCP.h"

using namespace remotetest;
using namespace ssdptest;

namespace
{

// The name is also used in another test; the unnamed namespace keeps the two classes apart when
// they are linked into one program.
class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        // A creation error is kept, and the action is not used in that case. Execute then returns
        // the error.
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = UpnpCpService::convertActionInArgError(converter.SetValue("Channel", "Master"));
        }
    }
    unsigned int volume = 0;

  protected:
    // Called with the answer in m_action. A conversion error becomes the result of the action.
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        return UpnpCpService::convertActionOutArgError(converter.GetValue("CurrentVolume", &volume));
    }
};

// Counts the alives of one device. Others on the network, and byebyes of the same device, are
// passed over, so a wait for m_alives does not end on a stranger's message.
class AliveObserver : public UpnpCpObserver
{
  public:
    void NotifyAdvertisement(UpnpCpSsdpInfo* info, void*) override
    {
        // The null check comes first, because comparing a std::string with a null pointer is
        // undefined.
        if (info->GetUDN() != nullptr && m_udn == info->GetUDN() &&
            info->GetNotificationType() == UpnpCpSsdpInfo::NOTIFICATION_ALIVE) {
            ++m_alives;
        }
    }
    // Atomic because the control point's side raises it while the test thread polls it.
    std::atomic<int> m_alives{0};
    // Not guarded by a lock, so it has to be set before the observer is handed to the control
    // point.
    std::string m_udn = "uuid:e2e";
};

const std::string kType = "urn:schemas-upnp-org:device:MediaRenderer:1";

// The pool keeps alives that name a device type.
std::string Alive(const std::string& udn, const std::string& location)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " +
           location + "\r\nNT: " + kType + "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn +
           "::" + kType + "\r\n\r\n";
}

// The hosted device's service: GetVolume answers 42; a subscription gets Volume=10 first.
int HostedAction(const char*, const char* action, int, Arguments*)
{
    // Name and value are writable arrays on the stack. The answer is made inside the call below,
    // before they go out of scope.
    char name[] = "CurrentVolume";
    char value[] = "42";
    Arguments out = {name, value};
    Arguments* outs[] = {&out};
    return UpnpSoapReplyActionAnswer(action, 1, outs, kServiceType);
}

// Sends the first event from within the subscription callback, for the sid just given. The test
// depends on it: it waits for Volume=10 before it changes the value.
void HostedSubscribe(const char* path, const char* sid)
{
    char name[] = "Volume";
    char value[] = "10";
    Arguments volume[] = {{name, value}};
    UpnpGenaInitialNotify(path, sid, nullptr, 1, volume);
}

// Stores each event as one text, for example "Volume=10;", so that a whole sequence can be
// compared at once. The texts are copies and stay valid after Notify returns.
class EventRecorder : public UpnpGenaEventObserver
{
  public:
    void Notify(const UpnpGenaEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::string text;
        for (uint32_t i = 0; i < event->count; ++i) {
            text += std::string(event->variables[i].name) + "=" + event->variables[i].value + ";";
        }
        m_events.push_back(text);
    }
    // Returns a copy made under the lock, so the test can look at it while Notify adds another
    // event.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class EndToEndNet : public DaemonFixture
{
  protected:
    void TearDown() override
    {
        // The control point goes before the base class cleans up, also when a failed assertion has
        // left the test early. After a normal end it has been stopped already.
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(EndToEndNet, HostedDeviceAliveTreeActionAndEvents)
{
    // Device and control point run in one process here, so the device's port must differ from the
    // event port 40411.
    const int devicePort = 40410;
    const std::string description = Description(Device(
        "uuid:hosted", std::string(kExt) + "<serviceList>" + Service() + "</serviceList>", true, kType));
    const std::string scpd = Scpd();
    const UpnpAddress address[] = {{"127.0.0.1", devicePort}};
    ASSERT_EQ(0, UpnpDevInit(address, 1, nullptr));
    ASSERT_EQ(0, UpnpSsdpRegisterDeviceDescription("/desc.xml", description.c_str()));
    ASSERT_EQ(0, UpnpSsdpRegisterServiceDescription("/scpd.xml", scpd.c_str()));
    // The paths must equal the control and event URLs of the description, since the control point
    // learns them from there and from nowhere else.
    ASSERT_EQ(0, UpnpSoapBindCallback("/ctl", HostedAction));
    ASSERT_EQ(0, UpnpGenaDeviceRegistCallback("/evt", HostedSubscribe));

    AliveObserver observer;
    // Set before SetObserver, while no other thread can read it.
    observer.m_udn = "uuid:hosted";
    m_cp.reset(new UpnpGenericCP(true));
    m_cp->SetObserver(&observer);
    ASSERT_EQ(0, m_cp->SetEventPort(40411));
    ASSERT_EQ(0, m_cp->Start());
    // The device starts last: the control point is already listening, and the documents and
    // callbacks are registered, when the first alive goes out.
    ASSERT_EQ(0, UpnpDevStart());
    EXPECT_TRUE(PirlWaitUntil([&] { return observer.m_alives.load() > 0; }, 15000))
        << "the device's own alive";

    int error = -1;
    // The caller owns the root and with it the whole tree. The service and the action below point
    // into it, so it has to outlive them.
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:hosted", &error));
    ASSERT_NE(nullptr, root) << error;
    EXPECT_EQ("Name uuid:hosted", std::string(root->m_friendlyName));
    UpnpCpService* service = root->GetService("urn:schemas-upnp-org:service:RenderingControl", 1);
    ASSERT_NE(nullptr, service);
    GetVolume action(service);
    EXPECT_EQ(0, action.Execute());
    EXPECT_EQ(42u, action.volume);

    EventRecorder events;
    UpnpGenaSubscription subscription(&events);
    // The URL and the callback path are needed to build the SUBSCRIBE request, so both are set
    // before Execute.
    ASSERT_EQ(0, subscription.SetEventSubURL(service->GetEventSubURL()));
    ASSERT_EQ(0, subscription.SetCallbackPath("/cb"));
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribe.Execute(m_cp->GetGenaControlPoint(), &subscription));
    // Waits for the initial event before the next is sent. Without that the order compared below
    // would be a matter of chance.
    ASSERT_TRUE(PirlWaitUntil([&] { return events.Events().size() >= 1; }, 10000));
    char name[] = "Volume";
    char value[] = "11";
    Arguments volume[] = {{name, value}};
    ASSERT_EQ(0, UpnpGenaNotify("/evt", nullptr, 1, volume));
    ASSERT_TRUE(PirlWaitUntil([&] { return events.Events().size() >= 2; }, 10000));
    // Compares the full list, so an event that came twice or out of order fails as well.
    EXPECT_EQ(std::vector<std::string>({"Volume=10;", "Volume=11;"}), events.Events());
    UpnpGenaRequest unsubscribe(UpnpGenaRequest::REQUEST_UNSUBSCRIBE);
    // Sent while the control point is still running, because the request goes through its GENA
    // part.
    EXPECT_EQ(0, unsubscribe.Execute(m_cp->GetGenaControlPoint(), &subscription));

    EXPECT_EQ(0, m_cp->Stop()); // before the observer goes
    UpnpDevFinish();
}

TEST_F(EndToEndNet, AliveTreeAndAction)
{
    // Plays the device over HTTP alone; the alive is sent by hand from a separate socket below.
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
    // Port 0 lets the system choose a free one. The multicast interface is set to loopback so that
    // the alive stays on this machine.
    ASSERT_TRUE(socket.Bind("127.0.0.1", 0));
    ASSERT_TRUE(socket.SetMulticastInterface("127.0.0.1"));
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            // Sent again at each poll, every 100 ms for up to 10 s, because a datagram may be lost
            // and is not repeated by the protocol.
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
    // One Execute makes one POST. A hidden retry would show here even though the result is right.
    EXPECT_EQ(1, device.Requests("/ctl"));
    EXPECT_EQ(0, m_cp->Stop()); // before the observer goes
}

TEST_F(EndToEndNet, MacAddressOfADeviceOnTheFarEndOfAVethPair)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    // The interface is added first and then enabled, both before the control point starts, because
    // the device is not reachable over loopback.
    ASSERT_EQ(0, UpnpGenericCP::AddNwIf(peer.LocalIf().c_str(), nullptr));
    ASSERT_EQ(0, UpnpGenericCP::Enable(peer.LocalIf().c_str(), nullptr));
    m_cp.reset(new UpnpGenericCP(false));
    ASSERT_EQ(0, m_cp->Start());

    // The device's HTTP side listens in the peer's namespace: made by a thread that entered
    // it, so that its own threads start there too (no fork of this threaded process).
    const int port = 8080;
    std::unique_ptr<PirlRoutePeer> http;
    // Entering a namespace affects the calling thread alone, so the test thread stays where it is.
    // The join follows at once, which makes the captures by reference valid.
    std::thread([&] {
        if (peer.EnterPeer()) {
            http.reset(new PirlRoutePeer(peer.PeerAddr().c_str(), port));
        }
    }).join();
    // The pointer is still null if the thread could not enter the namespace, so that is checked
    // before IsListening.
    ASSERT_TRUE(http != nullptr && http->IsListening());
    http->Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:far")));
    std::string location = "http://" + peer.PeerAddr() + ":" + std::to_string(port) + "/d.xml";
    // Puts the device into the pool directly, in place of an alive sent over the pair.
    AddRecord("uuid:far", location);
    std::unique_ptr<UpnpCpGenericDevice> root;
    int error = 0;
    // Tried every 100 ms for up to 6 s, as the first fetches may fail while the link is coming up.
    // The record is checked in each round and added again if it is gone.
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
    // At least one and not exactly one, because a round that failed may have fetched the
    // description too.
    EXPECT_GE(http->Requests("/d.xml"), 1);
    std::string mac = peer.PeerMac();
    // The peer gives the address with colons, while the device stores the bare digits, so "aa:bb"
    // has to become "aabb" before the two are compared.
    mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
    EXPECT_EQ(mac, std::string(root->m_macAddress));
    // An embedded device has no lookup of its own to show here; it carries the same address as its
    // root.
    EXPECT_EQ(mac, std::string(root->GetChild(0)->m_macAddress));

    // A host on the subnet that does not answer ends the lookup empty.
    UpnpCpDeviceFactory factory(m_cp.get());
    // Room for 17 characters, six pairs with five colons, and the terminator. It starts as "x" so
    // that the empty result proves that the lookup cleared it.
    char buffer[18] = "x";
    factory.GetMacAddress(peer.UnusedAddr().c_str(), buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
    // Loopback has no neighbour to ask, so the lookup ends empty here as well.
    factory.GetMacAddress("127.0.0.1", buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
}

} // namespace
