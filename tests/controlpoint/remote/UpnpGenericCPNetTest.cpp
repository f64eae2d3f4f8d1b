// The generic control point in the private namespace, with the daemon on lo and served
// descriptions: device trees and what they leave in the pool, refused descriptions and
// URLs, refresh targets, settings while started, state changes of two control points, GENA
// callback servers by event port, and Stop ending a search and a stalled fetch.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "RemoteNetSupport.h"
#include "RemoteTestSupport.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpCpStatus.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenericCP.h"
#include "upnpCpDiscovery.h"

using namespace remotetest;
using namespace ssdptest;

namespace
{

const char kLo[] = "127.0.0.1";

// Keeps the states in the order they arrive. The mutex and the atomic counter allow notifications
// to come from a different thread than the one that reads them.
class StateObserver : public UpnpCpObserver
{
  public:
    void NotifyStateChange(int state) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_states.push_back(state);
    }
    void NotifyAdvertisement(UpnpCpSsdpInfo*, void*) override { ++m_advertisements; }
    // Returns a copy taken under the lock, so the caller can compare it while further states are
    // still being added.
    std::vector<int> States()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_states;
    }
    std::atomic<int> m_advertisements{0};

  private:
    std::mutex m_mutex;
    std::vector<int> m_states;
};

// Asks for the callback server on the interface with this address. The port in the address is left
// at 0, and the tests below expect -1 when the interface has no server.
int GenaPort(UpnpGenericCP& cp, const char* ip = kLo)
{
    sockaddr_in local = Address(ip, 0);
    return cp.GetGenaControlPoint()->GetPortNumber(&local);
}

class GenericCPNet : public DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be checked here before anything is built on the daemon.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(true));
        ASSERT_TRUE(m_cp->IsMemoryAllocated());
        // The port has to be set before Start, because a started control point refuses it with
        // UPNP_CP_ERR_RUNNING.
        ASSERT_EQ(0, m_cp->SetEventPort(40100));
        ASSERT_EQ(0, m_cp->Start());
    }
    void TearDown() override
    {
        // The control point goes before the daemon it is attached to. After an early return from
        // SetUp the pointer is still null and the reset does nothing.
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    // Reads the status from a copy of the record. FREE also stands for a UDN that has no record at
    // all.
    upnpCpDiscovery::deviceStatus StatusOf(const std::string& udn)
    {
        upnpCpDiscovery record;
        return Record(udn, &record) ? record.GetStatus() : upnpCpDiscovery::FREE;
    }

    PirlRoutePeer m_peer;
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(GenericCPNet, GetDeviceBuildsTheTreeAndRegistersEveryDevice)
{
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices()));
    AddRecord("uuid:root", m_peer.Url("/d.xml"), 1800);
    // Starts at -1, so the check for 0 shows that GetDevice writes the error on success too.
    int error = -1;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:root", &error));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(0, error);
    EXPECT_EQ(2, root->GetChildCount());
    EXPECT_EQ(0, root->GetViolationCode());
    EXPECT_EQ("", std::string(root->m_macAddress)) << "a device on 127.0.0.1 has no MAC";
    EXPECT_TRUE(root->IsAvailable());

    struct Expect {
        const char* udn;
        upnpCpDiscovery::deviceStatus status;
        unsigned int index;
    };
    // Only the device that was asked for becomes known. The embedded ones are registered as new,
    // and each record carries the device's place in the tree: 0 for the root, then 1 and 2.
    const Expect expects[] = {{"uuid:root", upnpCpDiscovery::KNOWN, 0},
                              {"uuid:root-e1", upnpCpDiscovery::NEW, 1},
                              {"uuid:root-e2", upnpCpDiscovery::NEW, 2}};
    for (const Expect& e : expects) {
        upnpCpDiscovery record;
        ASSERT_TRUE(Record(e.udn, &record)) << e.udn;
        EXPECT_EQ(e.status, record.GetStatus()) << e.udn;
        EXPECT_EQ(e.index, record.GetIndex()) << e.udn;
        EXPECT_EQ(m_peer.Url("/d.xml"), record.GetLocation()) << e.udn;
        // The embedded records have the lifetime of the announced one. The range from 1700 to 1800
        // leaves 100 seconds for a slow run.
        EXPECT_LE(record.GetExpire(), 1800) << e.udn;
        EXPECT_GE(record.GetExpire(), 1700) << e.udn;
    }
    // Counts the new records: uuid:root-e1 and uuid:root-e2, but not the root, which is known by
    // now.
    EXPECT_EQ(2, m_cp->HasDeviceCome());

    // An embedded UDN gives its own device, with the whole tree above it.
    std::unique_ptr<UpnpCpGenericDevice> root2;
    UpnpCpGenericDevice* second = m_cp->GetDevice("uuid:root-e2", &error);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, second->GetSlotIndex());
    ASSERT_NE(nullptr, second->GetParent());
    // The parent is the top of the tree and is what has to be owned. Holding the embedded device
    // in a smart pointer instead would delete a node that the tree still refers to.
    root2.reset(second->GetParent());
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:root-e2"));

    // MX -1 turns known records new and searches nothing.
    EXPECT_EQ(0, m_cp->RefreshDeviceList(-1, nullptr, nullptr));
    EXPECT_EQ(upnpCpDiscovery::NEW, StatusOf("uuid:root"));
}

TEST_F(GenericCPNet, RefusedDescriptionsAndFailedFetches)
{
    struct Case {
        const char* name;
        std::string reply;
        // What GetDevice is expected to report: a control point code for a description that
        // arrives but is refused, or the HTTP status itself when the fetch fails, as with 404.
        int error;
    };
    const Case cases[] = {
        {"no modelName (4302)", PirlRoutePeer::Ok(Description(Device("uuid:r", "", false))),
         UPNP_CP_ERR_DESCRIPTION},
        {"not a description", PirlRoutePeer::Ok("<html/>"), UPNP_CP_ERR_DESCRIPTION},
        {"404", PirlRoutePeer::Status(404, "Not Found"), 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_peer.Set("/d.xml", c.reply);
        // Has to be added again for each case, since the case before ended with the record freed.
        AddRecord("uuid:r", m_peer.Url("/d.xml"));
        EXPECT_TRUE(m_cp->IsAvailable("uuid:r"));
        int error = 0;
        EXPECT_EQ(nullptr, m_cp->GetDevice("uuid:r", &error));
        EXPECT_EQ(c.error, error);
        // The record is freed: the device comes back with its next announcement.
        EXPECT_FALSE(m_cp->IsAvailable("uuid:r"));
        upnpCpDiscovery record;
        EXPECT_FALSE(Record("uuid:r", &record));
    }
    int error = 0;
    EXPECT_EQ(nullptr, m_cp->GetDevice("uuid:unknown", &error));
    EXPECT_EQ(UPNP_CP_ERR_NO_DEVICE, error);
}

// Here the description is valid but belongs to another device. Unlike a refused description, this
// leaves the announced record in the pool with its status and index unchanged.
TEST_F(GenericCPNet, ADescriptionWithoutTheRequestedUdnChangesNothing)
{
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:other")));
    AddRecord("uuid:asked", m_peer.Url("/d.xml"));
    upnpCpDiscovery before;
    ASSERT_TRUE(Record("uuid:asked", &before));
    int error = 0;
    EXPECT_EQ(nullptr, m_cp->GetDevice("uuid:asked", &error));
    EXPECT_EQ(UPNP_CP_ERR_NO_DEVICE, error);
    upnpCpDiscovery after;
    ASSERT_TRUE(Record("uuid:asked", &after));
    EXPECT_EQ(before.GetStatus(), after.GetStatus());
    EXPECT_EQ(before.GetIndex(), after.GetIndex());
    upnpCpDiscovery none;
    EXPECT_FALSE(Record("uuid:other", &none)) << "nothing of the description registered";
    EXPECT_FALSE(Record("", &none));
    // Counts the slots in use, which also finds records under UDNs that the lookups above do not
    // name. The _NoLock calls need the pool lock to be held around the whole loop.
    m_pool->Lock();
    int used = 0;
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        used += m_pool->IsValid_NoLock(i) ? 1 : 0;
    }
    m_pool->Unlock();
    EXPECT_EQ(1, used);
}

TEST_F(GenericCPNet, AFullPoolStillGivesTheRoot)
{
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:full")));
    AddRecord("uuid:full", m_peer.Url("/d.xml"));
    // Starts at 1 because uuid:full already has a slot: one record and POOL_SIZE - 1 fillers leave
    // no room for the two embedded devices.
    for (int i = 1; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        AddRecord("uuid:filler-" + std::to_string(i), "http://127.0.0.1:9/x.xml");
    }
    int error = 0;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:full", &error));
    ASSERT_NE(nullptr, root) << error;
    // The embedded devices are still part of the tree. Only their records are missing, so a full
    // pool limits what can be looked up by UDN and not what a description yields.
    EXPECT_EQ(2, root->GetChildCount());
    upnpCpDiscovery record;
    EXPECT_FALSE(Record("uuid:full-e1", &record));
}

TEST_F(GenericCPNet, ExtensionRecordAndUrlsOnOtherHosts)
{
    // A second host on loopback that must never be asked.
    PirlRoutePeer other("127.0.0.2");
    ASSERT_TRUE(other.IsListening());
    // The SCPD and control URLs name the other host, while the event URL is relative and so stays
    // on the device's own host. That is why only two violation bits are expected below.
    std::string service = Service(other.Url("/scpd.xml"), other.Url("/ctl"), "/evt");
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:x", false)));
    m_peer.Set("/o.xml", PirlRoutePeer::Ok(Description(Device(
                             "uuid:o", std::string(kExt) +
                                           "<iconList><icon><mimetype>image/png</mimetype>"
                                           "<width>1</width><height>1</height><depth>8</depth>"
                                           "<url>" +
                                           other.Url("/i.png") + "</url></icon></iconList><serviceList>" +
                                           service + "</serviceList>"))));
    AddRecord("uuid:x", m_peer.Url("/d.xml"));
    AddRecord("uuid:o", m_peer.Url("/o.xml"));
    int error = 0;
    std::unique_ptr<UpnpCpGenericDevice> x(m_cp->GetDevice("uuid:x", &error));
    ASSERT_NE(nullptr, x);
    // These descriptions are made without the extension record, and the violation is set on each
    // of the three devices, not just on the root.
    EXPECT_EQ(upnpCpDeviceInfo::VIOLATION_NO_PROTOCOL_VERSION, x->GetViolationCode());
    EXPECT_EQ(upnpCpDeviceInfo::VIOLATION_NO_PROTOCOL_VERSION, x->GetChild(0)->GetViolationCode());
    EXPECT_EQ(upnpCpDeviceInfo::VIOLATION_NO_PROTOCOL_VERSION, x->GetChild(1)->GetViolationCode());

    std::unique_ptr<UpnpCpGenericDevice> o(m_cp->GetDevice("uuid:o", &error));
    ASSERT_NE(nullptr, o);
    // The violations are bits that add up. This device does have the extension record, so the code
    // holds the two URL bits and nothing else.
    EXPECT_EQ(UpnpCpDeviceFactory::VIOLATION_CONTROL_URL | UpnpCpDeviceFactory::VIOLATION_SCPD_URL,
              o->GetViolationCode());
    EXPECT_EQ(0, o->GetIcons()->size()) << "the icon on another host is left out";
    UpnpCpService* s = o->GetService(0);
    ASSERT_NE(nullptr, s);
    // The service stays in the list of the device but is not initialised, as its SCPD is not
    // fetched. Creating an action on it therefore gives null.
    EXPECT_FALSE(s->IsInitialized());
    UpnpCpActionParam param{s->GetSoapID(), nullptr, nullptr};
    int actionError = UPNP_ERR_NOT_INITIALISED;
    EXPECT_EQ(nullptr, s->CreateAction("GetVolume", param, &actionError));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, actionError);
    // Covers all three URLs at once: neither the icon, the SCPD nor the control URL led to a
    // connection.
    EXPECT_EQ(0, other.Connections());
}

TEST_F(GenericCPNet, RefreshTargetsAndMx)
{
    // Joined to the multicast group on loopback, so the recorder sees the search requests that the
    // cases really send.
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    Recorder wire(group);
    struct Case {
        const char* name;
        int mx;
        const char* target;
        int expected;
        // Tells a return value of 0 with a search from a 0 without one: MX -1 succeeds but must
        // leave the wire silent.
        bool searches;
    };
    const Case cases[] = {
        {"service type", 1, "urn:schemas-upnp-org:service:ContentDirectory:1", UPNP_CP_ERR_SERVICE_SEARCH,
         false},
        {"MX -1", -1, nullptr, 0, false},
        {"MX -2", -2, nullptr, UPNP_CP_ERR_REFRESH_MX, false},
        {"MX 121", 121, nullptr, VASK_ERR_INVALID, false},
        {"device type", 1, "urn:schemas-upnp-org:device:MediaServer:1", 0, true},
        {"null target", 1, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the packets of the case before. Otherwise a late look at an old M-SEARCH could
        // fail a case that must not search, or satisfy one that must.
        wire.Clear();
        EXPECT_EQ(c.expected, m_cp->RefreshDeviceList(c.mx, c.target, nullptr));
        if (c.searches) {
            // A null target is searched for as root devices, so the ST header to wait for is
            // upnp:rootdevice.
            std::string st = c.target != nullptr ? c.target : "upnp:rootdevice";
            EXPECT_TRUE(wire.WaitFor("ST: " + st, 3, 5000));
        } else {
            usleep(300 * 1000); // a search would have sent its first request by now
            EXPECT_TRUE(wire.Matching("M-SEARCH").empty());
        }
    }
    UpnpGenericCP stopped(false);
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, stopped.RefreshDeviceList(1, nullptr, nullptr));
    // The target is checked before the running state: the same stopped control point answers a
    // service type with UPNP_CP_ERR_SERVICE_SEARCH and not with UPNP_ERR_NOT_INITIALISED.
    EXPECT_EQ(UPNP_CP_ERR_SERVICE_SEARCH, stopped.RefreshDeviceList(1, "urn:x:service:y:1", nullptr));
}

TEST_F(GenericCPNet, SettingsAndTheTextForm)
{
    // Ports and SOAP numbers are fixed while the control point runs, and a second Start is refused
    // with the same code.
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, m_cp->SetEventPort(40200));
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, m_cp->SetSoapNum(2));
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, m_cp->Start());

    UpnpGenericCP idle(false);
    EXPECT_EQ(UPNP_ERR_INVALID, idle.SetEventPort(0));
    EXPECT_EQ(0, idle.SetSoapNum(2));
    int error = 0;
    EXPECT_EQ(nullptr, idle.GetDevice("uuid:x", &error));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, error);
    // UPNP_CP_ERR_RUNNING means the wrong running state in either direction: Start gives it when
    // already started, and Stop gives it here when not started.
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, idle.Stop());
    EXPECT_FALSE(idle.IsAvailable("uuid:x"));
    EXPECT_EQ(0, idle.HasDeviceGone());

    AddRecord("uuid:t", "http://127.0.0.1:9/t.xml");
    char* text = nullptr;
    unsigned int len = 0;
    // A limit of 10 still yields a text: ten characters and a terminator that len does not count.
    // The caller has to release it with delete[] although the call returned an error.
    EXPECT_EQ(UPNP_ERR_TRUNCATED, m_cp->Serialize(10, &text, &len));
    EXPECT_EQ(10u, len);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(10u, strlen(text));
    delete[] text;

    ASSERT_EQ(0, m_cp->Serialize(1000000, &text, &len));
    std::string form(text, len);
    delete[] text;
    // Makes the later NEW meaningful. The text was taken while the record was new, so after
    // everything is set to known only Restore can bring the status and the count of 1 back.
    UpnpGenericCP::SetAllDeviceState(UPNP_CP_DEVICE_STATE_KNOWN);
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:t"));
    EXPECT_EQ(0, m_cp->HasDeviceCome());
    EXPECT_EQ(0, m_cp->Restore(form.c_str(), form.size()));
    EXPECT_EQ(upnpCpDiscovery::NEW, StatusOf("uuid:t"));
    EXPECT_EQ(1, m_cp->HasDeviceCome());
    EXPECT_TRUE(m_cp->IsAvailable("uuid:t"));

    UpnpCpGenericDevice* restored = nullptr;
    EXPECT_EQ(UPNP_ERR_INVALID, m_cp->RestoreDevice("0000", 4, &restored));
    EXPECT_EQ(nullptr, restored);
    // The same text gives UPNP_ERR_INVALID on the started control point, so the running state is
    // looked at before the text is.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, idle.RestoreDevice("0000", 4, &restored));
}

TEST_F(GenericCPNet, StateChangesReachEachControlPoint)
{
    // The observers are declared before the control points, so they are destroyed after them and a
    // notification from a destructor still finds them alive.
    StateObserver first;
    StateObserver second;
    UpnpGenericCP a(false);
    UpnpGenericCP b(false);
    a.SetObserver(&first);
    b.SetObserver(&second);
    ASSERT_EQ(0, a.Start());
    ASSERT_EQ(0, b.Start());
    EXPECT_EQ(std::vector<int>({1}), first.States());
    EXPECT_EQ(std::vector<int>({1}), second.States());
    EXPECT_EQ(0, a.Stop());
    EXPECT_EQ(std::vector<int>({1, 2}), first.States());
    // Stopping a is reported to its own observer only; b goes on running and its list still ends
    // with 1.
    EXPECT_EQ(std::vector<int>({1}), second.States());
    EXPECT_EQ(0, b.Stop());
}

TEST_F(GenericCPNet, GenaCallbackServersByEventPort)
{
    EXPECT_EQ(40100, GenaPort(*m_cp)) << "port 0 on the interface: the default";
    ASSERT_EQ(0, m_cp->Stop());
    EXPECT_EQ(-1, GenaPort(*m_cp));

    struct Case {
        const char* name;
        int defaultPort;
        int interfacePort;
        int expected;
    };
    // The interface setting is looked at first: -1 means no server even with a default of 40101, 0
    // falls back to the default 40102, and 40103 is used although the default is negative.
    const Case cases[] = {
        {"interface -1", 40101, -1, -1},
        {"interface 0", 40102, 0, 40102},
        {"negative default, own port", -1, 40103, 40103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, m_cp->SetEventPort(c.defaultPort));
        ASSERT_EQ(0, m_cp->SetEventPortIF(c.interfacePort, "lo"));
        int error = -1;
        // The getter resolves 0 in the same way, so the second case reads 40102 and not 0, while
        // -1 and 40103 come back as they were set.
        EXPECT_EQ(c.interfacePort == 0 ? c.defaultPort : c.interfacePort, m_cp->GetEventPortIF("lo", &error));
        // The second round shows that Stop releases the port and that a restart opens the server
        // on the same one.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(0, m_cp->Start());
            EXPECT_EQ(c.expected, GenaPort(*m_cp));
            ASSERT_EQ(0, m_cp->Stop());
            EXPECT_EQ(-1, GenaPort(*m_cp)) << "stopped with state 2";
        }
    }
    int error = 0;
    m_cp->GetEventPortIF("eth9", &error);
    EXPECT_EQ(UPNP_CP_ERR_NO_INTERFACE, error);
    // Lets lo follow the default port again and leaves the control point started, as SetUp did.
    ASSERT_EQ(0, m_cp->SetEventPortIF(0, "lo"));
    ASSERT_EQ(0, m_cp->Start());
}

TEST_F(GenericCPNet, StopEndsASearchAndAStalledFetch)
{
    int rc = 0;
    std::thread search([&] { rc = m_cp->RefreshDeviceList(20, nullptr, nullptr); });
    // Gives the search time to get under way, so that Stop meets a running one.
    usleep(400 * 1000);
    int64_t start = PirlNowMs();
    PirlRunWithin(20000, "stop during search", [&] { EXPECT_EQ(0, m_cp->Stop()); });
    search.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, rc);
    // With MX 20 an uncancelled search would go on for longer than this limit, so staying below 15
    // seconds shows that it was cut short. The join is included in the time.
    EXPECT_LT(PirlNowMs() - start, 15000);

    ASSERT_EQ(0, m_cp->Start());
    m_peer.Set("/d.xml", {{PirlRoutePeer::Ok(ThreeDevices()), -1}});
    AddRecord("uuid:stall", m_peer.Url("/d.xml"));
    int error = 0;
    UpnpCpGenericDevice* device = nullptr;
    std::thread fetch([&] { device = m_cp->GetDevice("uuid:stall", &error); });
    // Stop may only be called once the request has reached the peer. Before that it could end the
    // control point before there is a fetch to cancel.
    ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/d.xml") > 0; }, 10000));
    PirlRunWithin(20000, "stop during fetch", [&] { m_cp->Stop(); });
    fetch.join();
    EXPECT_EQ(nullptr, device);
    EXPECT_EQ(VASK_ERR_CANCELLED, error);
    // Null when the test passes, and then this does nothing. It only frees a device that was
    // returned against the expectation.
    delete device;
}

} // namespace

namespace
{

TEST_F(GenericCPNet, ADaemonStoppedFirstLeavesNothingToDetach)
{
    StateObserver observer;
    // Set after Start, so state 1 is not recorded and the list below holds nothing but the 2 that
    // the stopping daemon causes.
    m_cp->SetObserver(&observer);
    PirlRunWithin(20000, "daemon stop", [this] { m_daemon.Stop(); });
    EXPECT_EQ(std::vector<int>({2}), observer.States());
    // The control point still counts as started after the daemon has gone, so this Stop succeeds.
    // The Start after it fails because it has to find the daemon again.
    EXPECT_EQ(0, m_cp->Stop());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, m_cp->Start()) << "no daemon of that path";
    // The observer is a local and ends with the test body, while the control point lives on until
    // TearDown.
    m_cp->SetObserver(nullptr);
}

} // namespace
