// The application control point with the real stack in a private namespace: advertisements
// on the wire through the daemon and the generic control point, descriptions served on
// loopback, searches seen on the wire, access-control changes, failed fetches and stops.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../remote/RemoteNetSupport.h"
#include "../remote/RemoteTestSupport.h"
#include "CclCpTestSupport.h"
#include "CclNacEntryImpl.h"
#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "UpnpCpStatus.h"
#include "upnpCpDiscovery.h"

using namespace ccltest;
using remotetest::Description;
using remotetest::Device;
using remotetest::Service;

namespace
{

std::string rendererDescription(const std::string& udn)
{
    return Description(Device(udn, "<serviceList>" + Service() + "</serviceList>"));
}

class CclControlPointNet : public remotetest::DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Bound to lo's address: where the emulator lacks IP_MULTICAST_IF, that picks lo.
        ASSERT_TRUE(m_sender.Bind("127.0.0.1", 0));
        ASSERT_TRUE(m_sender.SetMulticastInterface("127.0.0.1"));
        ASSERT_TRUE(m_searches.JoinGroup("127.0.0.1"));
        m_recorder.reset(new ssdptest::Recorder(m_searches));
        m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(remotetest::Scpd()));
        m_stack.reset(new CpStack());
        ASSERT_TRUE(m_stack->m_cp->IsMemoryAllocated());
        ASSERT_TRUE(m_stack->StartExecutors());
        ASSERT_EQ(0, m_stack->StartGeneric());
        ASSERT_TRUE(m_stack->m_cp->IsActivated());
    }
    void TearDown() override
    {
        m_stack.reset();
        m_recorder.reset();
        DaemonFixture::TearDown();
    }
    // Serves the description of udn and announces it.
    void announce(const std::string& udn, const std::string& path)
    {
        m_peer.Set(path, PirlRoutePeer::Ok(rendererDescription(udn)));
        ASSERT_TRUE(m_sender.SendToGroup(NotifyAlive(udn, m_peer.Url(path))));
    }
    bool waitState(const std::string& udn, int state)
    {
        return PirlWaitUntil([&] { return m_stack->State(udn) == state; }, 20000);
    }
    int searchesFor(const std::string& st, const std::string& mx = "MX: 1")
    {
        int n = 0;
        for (const ssdptest::Datagram& d : m_recorder->Matching("M-SEARCH")) {
            n += d.text.find("ST: " + st + "\r\n") != std::string::npos &&
                 d.text.find(mx + "\r\n") != std::string::npos;
        }
        return n;
    }

    ssdptest::UdpSocket m_sender;
    ssdptest::UdpSocket m_searches;
    std::unique_ptr<ssdptest::Recorder> m_recorder;
    PirlRoutePeer m_peer;
    std::unique_ptr<CpStack> m_stack;
};

TEST(CclControlPoint, ConvertErrorCode)
{
    struct Case {
        int code, result, errorCode;
    } const cases[] = {
        {2103, 9801, 0}, {2104, 9802, 1}, {2006, 9803, 2},  {403, 9804, 5},  {8403, 9804, 5},
        {500, 9805, 6},  {2109, 9805, 6}, {2110, 9805, 6},  {8500, 9805, 6}, {2105, 2000, 77},
        {0, 2000, 77},   {404, 2000, 77}, {7552, 2000, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CclDevice device;
        device.SetDeviceErrorCode(77);
        EXPECT_EQ(c.result, CclControlPoint::ConvertErrorCode(&device, c.code));
        EXPECT_EQ(c.errorCode, device.GetDeviceErrorCode());
    }
    EXPECT_EQ(9801, CclControlPoint::ConvertErrorCode(nullptr, 2103));
}

// An alive on the wire becomes an active record with a tree; its byebye makes it inactive.
TEST_F(CclControlPointNet, AliveOnTheWireListsTheDeviceAndByebyeDeactivatesIt)
{
    announce("uuid:r-1", "/r1.xml");
    ASSERT_TRUE(waitState("uuid:r-1", CCL_DEVICE_STATE_ACTIVE));
    EXPECT_TRUE(m_stack->HasTree("uuid:r-1"));
    EXPECT_EQ(VASK_NAC_STATE_ALLOWED, m_stack->m_nac.GetEntryState(VaskString("uuid:r-1")));
    ASSERT_TRUE(m_sender.SendToGroup(NotifyByebye("uuid:r-1")));
    ASSERT_TRUE(waitState("uuid:r-1", CCL_DEVICE_STATE_INACTIVE));
    EXPECT_FALSE(m_stack->HasTree("uuid:r-1"));
}

// What makes no command: an unsupported type, no UDN, no type, another searcher's user data,
// and any advertisement while deactivated.
TEST_F(CclControlPointNet, AdvertisementsThatMakeNoCommand)
{
    TestControlPoint& cp = *m_stack->m_cp;
    struct Case {
        const char* name;
        const char* udn;
        const char* type;
        void* userData;
        bool deactivate;
    };
    int other = 0;
    const Case cases[] = {
        {"unsupported type", "uuid:a", "urn:schemas-upnp-org:device:MediaServer:1", nullptr, false},
        {"no UDN", nullptr, "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, false},
        {"no type", "uuid:a", nullptr, nullptr, false},
        {"another searcher", "uuid:a", "urn:schemas-upnp-org:device:MediaRenderer:1", &other, false},
        {"deactivated", "uuid:a", "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.deactivate) {
            cp.NotifyStateChange(2);
            EXPECT_FALSE(cp.RequestMSearch(1, nullptr));
        }
        const int before = cp.alives + cp.byebyes + cp.searches;
        for (auto type : {UpnpCpSsdpInfo::NOTIFICATION_ALIVE, UpnpCpSsdpInfo::NOTIFICATION_BYEBYE,
                          UpnpCpSsdpInfo::NOTIFICATION_SEARCH_RESPONSE}) {
            UpnpCpSsdpInfo info(type, c.udn, c.type, nullptr, nullptr, 1800, nullptr);
            cp.NotifyAdvertisement(&info, c.userData);
        }
        EXPECT_EQ(before, cp.alives + cp.byebyes + cp.searches);
    }
    // Our own search's user data is accepted once activated again.
    cp.NotifyStateChange(1);
    UpnpCpSsdpInfo info(UpnpCpSsdpInfo::NOTIFICATION_SEARCH_RESPONSE, "uuid:a",
                        "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, nullptr, 1800, nullptr);
    cp.NotifyAdvertisement(&info, &cp);
    EXPECT_EQ(1, cp.alives.load());
}

// Up: every record 2 and one M-SEARCH with MX 1 for the default target on the wire. Down:
// every record 3, every pool record gone, nothing sent.
TEST_F(CclControlPointNet, NetworkUpAndDown)
{
    announce("uuid:u-1", "/u1.xml");
    announce("uuid:u-2", "/u2.xml");
    ASSERT_TRUE(waitState("uuid:u-1", CCL_DEVICE_STATE_ACTIVE));
    ASSERT_TRUE(waitState("uuid:u-2", CCL_DEVICE_STATE_ACTIVE));
    ASSERT_TRUE(m_stack->WaitIdle());
    const char* target = "urn:schemas-upnp-org:device:MediaRenderer:1";
    const int before = searchesFor(target);

    m_stack->m_cp->NotifyStateChange(1);
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, m_stack->State("uuid:u-1"));
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, m_stack->State("uuid:u-2"));
    EXPECT_EQ(1, m_stack->m_cp->lastMx.load());
    EXPECT_TRUE(PirlWaitUntil([&] { return searchesFor(target) > before; }, 20000));
    ASSERT_TRUE(m_stack->WaitIdle());

    const size_t seen = m_recorder->Matching("M-SEARCH").size();
    m_stack->m_cp->NotifyStateChange(2);
    EXPECT_EQ(CCL_DEVICE_STATE_DEACTIVATED, m_stack->State("uuid:u-1"));
    EXPECT_EQ(CCL_DEVICE_STATE_DEACTIVATED, m_stack->State("uuid:u-2"));
    upnpCpDiscovery record;
    ASSERT_TRUE(Record("uuid:u-1", &record));
    EXPECT_EQ(upnpCpDiscovery::GONE, record.GetStatus());
    EXPECT_EQ(0, m_stack->m_cp->GetPendingCount());
    EXPECT_FALSE(m_stack->m_cp->RequestMSearch(1, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // give a wrong search time to show
    EXPECT_EQ(seen, m_recorder->Matching("M-SEARCH").size());
}

// A byebye while the alive of its UDN still waits in the queue stops that alive; the
// listed record goes to 2 and the description is not fetched again.
TEST_F(CclControlPointNet, ByebyeStopsAQueuedAlive)
{
    announce("uuid:b-1", "/b1.xml");
    ASSERT_TRUE(waitState("uuid:b-1", CCL_DEVICE_STATE_ACTIVE));
    ASSERT_TRUE(m_stack->WaitIdle());
    ASSERT_EQ(1, m_peer.Requests("/b1.xml"));
    // Another device's stalled fetch holds the one advertisement worker.
    m_peer.Set("/slow.xml", {{PirlRoutePeer::Ok(rendererDescription("uuid:slow")), 1500}});
    ASSERT_TRUE(m_sender.SendToGroup(NotifyAlive("uuid:slow", m_peer.Url("/slow.xml"))));
    ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/slow.xml") == 1; }, 20000));
    TestControlPoint& cp = *m_stack->m_cp;
    UpnpCpSsdpInfo alive(UpnpCpSsdpInfo::NOTIFICATION_ALIVE, "uuid:b-1",
                         "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, nullptr, 1800, nullptr);
    UpnpCpSsdpInfo byebye(UpnpCpSsdpInfo::NOTIFICATION_BYEBYE, "uuid:b-1",
                          "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, nullptr, 1800, nullptr);
    cp.NotifyAdvertisement(&alive, nullptr);
    cp.NotifyAdvertisement(&byebye, nullptr);
    ASSERT_TRUE(m_stack->WaitIdle());
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, m_stack->State("uuid:b-1"));
    EXPECT_EQ(1, m_peer.Requests("/b1.xml"));
    EXPECT_EQ(CCL_DEVICE_STATE_ACTIVE, m_stack->State("uuid:slow"));
}

// Pending to allowed: a record in state 2 and an M-SEARCH for that UDN with MX 1; allowed to
// pending: the record is gone.
TEST_F(CclControlPointNet, AccessControlChangesFollowTheList)
{
    CclNacEntryImpl* entry = new CclNacEntryImpl();
    entry->SetUDN("uuid:p-1");
    entry->SetFriendlyName("Pending one");
    ASSERT_EQ(0, m_stack->m_nac.AddEntry(VaskString("uuid:p-1"), entry, VASK_NAC_STATE_PENDING));
    EXPECT_EQ(0, m_stack->State("uuid:p-1"));
    ASSERT_EQ(0, m_stack->m_nac.ChangeEntryState(VaskString("uuid:p-1"), VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, m_stack->State("uuid:p-1"));
    EXPECT_TRUE(PirlWaitUntil([&] { return searchesFor("uuid:p-1") == 1; }, 20000));
    ASSERT_EQ(0, m_stack->m_nac.ChangeEntryState(VaskString("uuid:p-1"), VASK_NAC_STATE_PENDING));
    EXPECT_EQ(0, m_stack->State("uuid:p-1"));
    ASSERT_EQ(0, m_stack->m_nac.ChangeEntryState(VaskString("uuid:p-1"), VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, m_stack->State("uuid:p-1"));
    ASSERT_EQ(0, m_stack->m_nac.RemoveEntry(VaskString("uuid:p-1")));
    EXPECT_EQ(0, m_stack->State("uuid:p-1"));
}

// Manual mode: an announced device waits as pending and is not listed, however often it
// announces itself, until it is allowed; then its next alive makes it active.
TEST_F(CclControlPointNet, APendingDeviceIsListedOnlyOnceAllowed)
{
    ASSERT_EQ(0, m_stack->m_nac.SetAutoMode(false));
    for (int round = 0; round < 2; ++round) {
        announce("uuid:m-1", "/m1.xml");
        ASSERT_TRUE(PirlWaitUntil(
            [&] { return m_stack->m_nac.GetEntryState(VaskString("uuid:m-1")) == VASK_NAC_STATE_PENDING; },
            20000));
        ASSERT_TRUE(m_stack->WaitIdle());
        EXPECT_EQ(0, m_stack->State("uuid:m-1"));
        EXPECT_EQ(0, m_stack->ListSize());
    }
    ASSERT_EQ(0, m_stack->m_nac.ChangeEntryState(VaskString("uuid:m-1"), VASK_NAC_STATE_ALLOWED));
    EXPECT_NE(0, m_stack->State("uuid:m-1"));
    announce("uuid:m-1", "/m1.xml");
    EXPECT_TRUE(waitState("uuid:m-1", CCL_DEVICE_STATE_ACTIVE));
}

// A denied UDN: no record, no new entry, no request at the device. A listed allowed device
// whose fetch fails: state 4 with the mapped code.
TEST_F(CclControlPointNet, DeniedDevicesAndFailedFetches)
{
    CclNacEntryImpl* entry = new CclNacEntryImpl();
    entry->SetUDN("uuid:d-1");
    ASSERT_EQ(0, m_stack->m_nac.AddEntry(VaskString("uuid:d-1"), entry, VASK_NAC_STATE_DENIED));
    const int entries = m_stack->m_nac.NumOfEntries();
    announce("uuid:d-1", "/d1.xml");
    ASSERT_TRUE(PirlWaitUntil([&] { return m_stack->m_cp->alives.load() >= 1; }, 20000));
    ASSERT_TRUE(m_stack->WaitIdle());
    EXPECT_EQ(0, m_stack->State("uuid:d-1"));
    EXPECT_EQ(entries, m_stack->m_nac.NumOfEntries());
    EXPECT_EQ(0, m_peer.Requests("/d1.xml"));

    announce("uuid:f-1", "/f1.xml");
    ASSERT_TRUE(waitState("uuid:f-1", CCL_DEVICE_STATE_ACTIVE));
    ASSERT_TRUE(m_stack->WaitIdle());
    // The device now refuses connections: its next alive fails with the refused code.
    std::unique_ptr<PirlRoutePeer> closed(new PirlRoutePeer());
    const std::string gone = closed->Url("/f1.xml");
    closed.reset();
    ASSERT_TRUE(m_sender.SendToGroup(NotifyAlive("uuid:f-1", gone)));
    ASSERT_TRUE(waitState("uuid:f-1", CCL_DEVICE_STATE_ERROR));
    EXPECT_FALSE(m_stack->HasTree("uuid:f-1"));
    EXPECT_EQ(0, m_stack->ErrorCode("uuid:f-1")); // refused: error code 0 (9801)
}

// Stop during a stalled description fetch: no state 4, and the destructor returns.
TEST_F(CclControlPointNet, StopDuringStalledFetch)
{
    m_peer.Set("/stall.xml", {{PirlRoutePeer::Ok(rendererDescription("uuid:s-1")), -1}});
    ASSERT_TRUE(m_sender.SendToGroup(NotifyAlive("uuid:s-1", m_peer.Url("/stall.xml"))));
    ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/stall.xml") == 1; }, 20000));
    int errorStates = 0;
    struct Watch : CclDeviceListListener {
        int* count;
        void DeviceListUpdated(CclDeviceListEvent, CclDevice const& d) override
        {
            *count += d.GetDeviceState() == CCL_DEVICE_STATE_ERROR;
        }
    } watch;
    watch.count = &errorStates;
    m_stack->m_list.AddDeviceListListener(&watch);
    PirlRunWithin(30000, "stop during a stalled fetch", [&] { m_stack->Stop(); });
    m_stack->m_list.RemoveDeviceListListener(&watch);
    EXPECT_EQ(0, errorStates);
}

// A table change during destruction (the application's RemoveEntry) does not deadlock.
TEST_F(CclControlPointNet, RemoveEntryDuringDestruction)
{
    for (int i = 0; i < 8; ++i) {
        announce("uuid:x-" + std::to_string(i), "/x" + std::to_string(i) + ".xml");
    }
    ASSERT_TRUE(PirlWaitUntil([&] { return m_stack->ListSize() >= 4; }, 20000));
    std::atomic<bool> done{false};
    std::thread remover([&] {
        for (int round = 0; !done.load() && round < 2000; ++round) {
            m_stack->m_nac.RemoveEntry(VaskString(("uuid:x-" + std::to_string(round % 8)).c_str()));
        }
    });
    PirlRunWithin(30000, "destruction with table changes", [&] { m_stack->Stop(); });
    done = true;
    remover.join();
}

} // namespace

// The pending limit, without any executor running: 128 commands wait, the next is deleted
// at once and never reaches a queue.
TEST(CclControlPointLimit, TheCommandBeyondTheLimitIsDeletedAtOnce)
{
    CpStack stack;
    TestControlPoint& cp = *stack.m_cp;
    cp.NotifyStateChange(1); // one M-SEARCH pending
    ASSERT_EQ(1, cp.GetPendingCount());
    for (int i = 0; i < 127; ++i) {
        std::string udn = "uuid:l-" + std::to_string(i);
        UpnpCpSsdpInfo info(UpnpCpSsdpInfo::NOTIFICATION_ALIVE, udn.c_str(),
                            "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, nullptr, 1800, nullptr);
        cp.NotifyAdvertisement(&info, nullptr);
    }
    EXPECT_EQ(128, cp.GetPendingCount());
    EXPECT_EQ(127, stack.m_advQueue.Size());
    UpnpCpSsdpInfo info(UpnpCpSsdpInfo::NOTIFICATION_ALIVE, "uuid:l-last",
                        "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr, nullptr, 1800, nullptr);
    cp.NotifyAdvertisement(&info, nullptr);
    EXPECT_EQ(128, cp.alives.load());
    EXPECT_EQ(1, cp.deletedAlives.load());
    EXPECT_EQ(128, cp.GetPendingCount());
    cp.NotifyStateChange(2); // the queued alives then run without fetching
    ASSERT_TRUE(stack.StartExecutors());
    EXPECT_TRUE(stack.WaitIdle());
    EXPECT_EQ(128, cp.deletedAlives.load());
}
