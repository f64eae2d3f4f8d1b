// The discovery daemon with real SSDP in the private namespace: lo with multicast, veth
// pairs for a second interface and for one without an address, recording control points
// attached through the state-change interface, and messages from a second host.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../../module/upnpda/ssdp/SsdpTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "upnpCpAttachedCP.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpStateManager.h"

using namespace ssdptest;

namespace
{

// Runs the discovery daemon on real sockets in a private network namespace and checks what reaches
// the pool and the attached control points. A typical test attaches recording points to the state
// manager, enables an interface, sends SSDP text from the far end of a veth pair and then looks at
// the pool and the recordings. State 1 stands for a start of SSDP and state 2 for a stop, so an
// expected list such as 1, 2, 1 reads as a history of restarts. Deliveries can run beside the test
// body, so recordings are guarded by a mutex and tests wait for the first sighting before they
// assert more.
const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";

// The ip argument becomes the host in LOCATION and need not be the sender's address. One test
// passes a different host on purpose to see the message dropped.
std::string Alive(const std::string& udn, const std::string& ip)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: "
           "http://" +
           ip + ":8080/d.xml\r\nNT: " + kType +
           "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn + "::" + kType + "\r\n\r\n";
}

// Answer to a search, sent straight to the searcher. It differs from the NOTIFY text in carrying
// ST instead of NT and NTS, and its USN ends in the same target as ST.
std::string Response(const std::string& udn, const std::string& ip)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: http://" + ip +
           ":8080/d.xml\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nST: upnp:rootdevice\r\nUSN: " + udn +
           "::upnp:rootdevice\r\n\r\n";
}

// A control point as the state manager sees it: it records what reaches it.
class RecordingCP : public upnpCpAttachedCP
{
  public:
    int HandleNotifyStateChange(int state) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_states.push_back(state);
        return 0;
    }
    int HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData) override
    {
        // The hook runs before the lock is taken, so a hook that sleeps does not block States() or
        // Saw(). It also runs before the UDN is stored: once Saw() returns true, the hook has
        // finished for that message.
        onAdvertisement(info);
        std::lock_guard<std::mutex> guard(m_mutex);
        // A null UDN is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        m_udns.push_back(info->GetUDN() != nullptr ? info->GetUDN() : "");
        m_userData.push_back(userData);
        return 0;
    }
    // Returns a copy, so the caller can compare it while further states are being appended.
    std::vector<int> States()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_states;
    }
    void ClearStates()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_states.clear();
    }
    // By default only the UDN counts. With anyUserData false the user data must match too, so
    // Saw(udn, nullptr, false) asks for a delivery whose user data was null.
    bool Saw(const std::string& udn, void* userData = nullptr, bool anyUserData = true)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (size_t i = 0; i < m_udns.size(); ++i) {
            if (m_udns[i] == udn && (anyUserData || m_userData[i] == userData)) {
                return true;
            }
        }
        return false;
    }

  protected:
    virtual void onAdvertisement(UpnpCpSsdpInfo*) {}

  private:
    std::mutex m_mutex;
    std::vector<int> m_states;
    // Entry i here and entry i of m_userData belong to the same delivery; both are appended under
    // one lock.
    std::vector<std::string> m_udns;
    std::vector<void*> m_userData;
};

// Lets an expected history be written as States({1, 2, 1}), whose parentheses keep the commas
// inside one macro argument.
typedef std::vector<int> States;

// A control point that reads the pool from inside the delivery, and may hold it up.
class PoolReadingCP : public RecordingCP
{
  public:
    // Must be called before the point is attached, since the callback uses the pointer without a
    // null check. The fixture does this in SetUp.
    void SetPool(upnpCpDiscoveryPool* pool) { m_pool = pool; }
    std::atomic<int> m_found{0};
    // Milliseconds each delivery is held up; 0 means no delay. Set it before attaching, so that
    // the first delivery already sees it.
    std::atomic<int> m_holdMs{0};
    PirlLatch m_entered;

  protected:
    void onAdvertisement(UpnpCpSsdpInfo* info) override
    {
        m_pool->Lock(); // would deadlock if the pool lock were held during the callback
        // With no output record passed, the lookup only answers whether the UDN is present.
        bool found = m_pool->Find_NoLock(info->GetUDN(), nullptr, nullptr);
        m_pool->Unlock();
        if (found) {
            ++m_found;
        }
        // Opened before the sleep, so a test waiting on the latch goes on while the delivery is
        // still in progress.
        m_entered.Open();
        if (m_holdMs.load() > 0) {
            usleep(m_holdMs.load() * 1000);
        }
    }

  private:
    upnpCpDiscoveryPool* m_pool = nullptr;
};

// Owns the daemon and the points for one test. No interface is enabled here, so each test chooses
// its own and attaches its points before or after that.
class DaemonNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // GoogleTest still calls TearDown after a skip, so Stop there also runs for a daemon that
        // was not started.
        if (!PirlInPrivateNetns()) {
            GTEST_SKIP() << "needs a private network namespace (run through ctest)";
        }
        ASSERT_TRUE(EnableLoopbackMulticast());
        // Started without a path, the daemon answers to a null path and to "daemon", as the path
        // test below checks.
        ASSERT_EQ(0, m_daemon.Start(nullptr));
        m_manager = upnpCpStateManager::GetInstance();
        m_pool = upnpCpDiscoveryPool::GetInstance();
        ASSERT_NE(nullptr, m_manager);
        ASSERT_NE(nullptr, m_pool);
        m_reader.SetPool(m_pool);
    }
    void TearDown() override
    {
        // The time limit turns a hanging stop into a failure. Some tests have already stopped the
        // daemon themselves, so this can be a second Stop.
        PirlRunWithin(20000, "daemon stop", [this] { m_daemon.Stop(); });
    }

    // A veth pair whose local end is up with its address (or without any address).
    bool Veth(PirlVethPeer& peer, bool withAddress = true)
    {
        if (!peer.Up()) {
            ADD_FAILURE() << peer.Error();
            return false;
        }
        // Flushing takes the address away but leaves the interface in place, which is what the
        // failed-start test needs.
        if (!withAddress && PirlVethPeer::Sh("ip addr flush dev " + peer.LocalIf()) != 0) {
            return false;
        }
        // Multicast leaves the peer host through its end of the pair.
        return peer.PeerSh("ip route replace 224.0.0.0/4 dev " + peer.PeerIf()) == 0;
    }

    // Writes status only when the UDN is found. Callers preset it to FREE, so a missed lookup
    // cannot pass for NEW.
    bool InPool(const std::string& udn, upnpCpDiscovery::deviceStatus* status = nullptr)
    {
        // The lookup fills this local record under the pool lock, and the status is read from it
        // after the lock is released.
        upnpCpDiscovery record;
        m_pool->Lock();
        bool found = m_pool->Find_NoLock(udn.c_str(), nullptr, &record);
        m_pool->Unlock();
        if (found && status != nullptr) {
            *status = record.GetStatus();
        }
        return found;
    }

    // Control points outlive the daemon's stop in TearDown, which may still call them.
    RecordingCP m_cp[10];
    PoolReadingCP m_reader;
    // Declared after the points, so it is destroyed before them.
    UpnpGenericCPDaemon m_daemon;
    upnpCpStateManager* m_manager = nullptr;
    upnpCpDiscoveryPool* m_pool = nullptr;
};

// Sends text to the group from the peer's end of the pair, a few times 100 ms apart.
int SendFromPeer(PirlVethPeer& peer, const std::string& text, int times = 5)
{
    // The lambda's return value is the result: 0 when every send worked, 1 when the socket could
    // not be set up, 2 when a send failed.
    return peer.RunInPeer([&] {
        UdpSocket socket;
        // Binding to the peer's address makes it the source of the datagrams, and setting the
        // multicast interface sends them through the veth pair. Port 0 lets the system choose.
        if (!socket.Bind(peer.PeerAddr(), 0) || !socket.SetMulticastInterface(peer.PeerAddr())) {
            return 1;
        }
        // UDP may lose a datagram, hence the repeats. A point can therefore record the same UDN
        // several times, and tests ask only for at least one sighting. Five sends take about 500
        // ms.
        for (int i = 0; i < times; ++i) {
            if (!socket.SendToGroup(text)) {
                return 2;
            }
            usleep(100 * 1000);
        }
        return 0;
    });
}

TEST_F(DaemonNet, EnablingAndDisablingRestartsSsdpForEveryAttachedPoint)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(Veth(peer));
    RecordingCP& a = m_cp[0];
    RecordingCP& b = m_cp[1];
    int count = 0;
    ASSERT_EQ(0, m_manager->Attach(&a, &count));
    ASSERT_EQ(0, m_manager->Attach(&b, &count));
    EXPECT_EQ(2, count);

    // Neither interface was added beforehand; Enable takes a name that is not yet in the list.
    ASSERT_EQ(0, m_manager->Enable("lo"));
    EXPECT_TRUE(m_manager->IsInitialized());
    EXPECT_EQ(States({1}), a.States());
    ASSERT_EQ(0, m_manager->Enable(peer.LocalIf().c_str()));
    // Adding a second interface restarts SSDP: the 1 from lo is followed by 2 for the stop and 1
    // for the start with both.
    EXPECT_EQ(States({1, 2, 1}), a.States());
    EXPECT_EQ(States({1, 2, 1}), b.States());
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->Enable("lo")) << "already enabled";

    a.ClearStates();
    b.ClearStates();
    ASSERT_EQ(0, m_manager->Disable(peer.LocalIf().c_str()));
    // One of two interfaces goes away, so SSDP stops (2) and starts again on lo alone (1).
    // Disabling lo then adds only the final 2.
    EXPECT_EQ(States({2, 1}), a.States());
    ASSERT_EQ(0, m_manager->Disable("lo"));
    EXPECT_EQ(States({2, 1, 2}), b.States()) << "disabling the last interface starts nothing";
    EXPECT_FALSE(m_manager->IsInitialized());
    // A listed interface that is already disabled gives a different error from a name that is not
    // in the list.
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, m_manager->Disable("lo"));
    EXPECT_EQ(UPNP_CP_ERR_NO_INTERFACE, m_manager->Disable("nothere0"));

    EXPECT_EQ(0, m_manager->Detach(&a, &count));
    EXPECT_EQ(0, m_manager->Detach(&b, &count));
    EXPECT_EQ(0, count);
}

TEST_F(DaemonNet, FailedStartLeavesEveryInterfaceDisabled)
{
    PirlVethPeer bare(1);
    ASSERT_TRUE(Veth(bare, false));
    RecordingCP& a = m_cp[0];
    ASSERT_EQ(0, m_manager->Attach(&a, nullptr));
    ASSERT_EQ(0, m_manager->Enable("lo"));
    // SSDP was running on lo. It is stopped to take in the new interface, and the start then fails
    // because that interface has no address, so lo ends up disabled as well.
    EXPECT_EQ(UPNP_CP_ERR_SSDP, m_manager->Enable(bare.LocalIf().c_str()));
    EXPECT_EQ(States({1, 2}), a.States()) << "state 2 and no state 1";
    EXPECT_FALSE(m_manager->IsInitialized());
    EXPECT_EQ(UPNP_CP_ERR_SSDP, m_manager->GetLastStartResult());
    // Both interfaces stay in the list; only their enabled mark is lost, which shows as a null
    // name.
    ASSERT_EQ(2, m_manager->GetNwIfCount());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nullptr, m_manager->GetNwIfName(i)) << "interface " << i << " is disabled";
    }
    EXPECT_EQ(0, m_manager->Detach(&a, nullptr));
    EXPECT_EQ(States({1, 2}), a.States()) << "nothing is enabled any more";
}

TEST_F(DaemonNet, AttachLimitAndDetachOfAStranger)
{
    RecordingCP* points = m_cp;
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(0, m_manager->Attach(&points[i], &count));
    }
    // Eight points is the limit. The ninth is refused and the count stays at 8.
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->Attach(&points[8], &count));
    EXPECT_EQ(8, count);

    RecordingCP& stranger = m_cp[9];
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->Detach(&stranger, &count));
    EXPECT_TRUE(stranger.States().empty()) << "no interface enabled yet";
    ASSERT_EQ(0, m_manager->Enable("lo"));
    EXPECT_EQ(States({1}), points[7].States());
    EXPECT_TRUE(points[8].States().empty());
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->Detach(&stranger, &count));
    // Detaching a point that is not attached returns an error, yet the point is still told state 2
    // because an interface is now enabled. The same call before Enable told it nothing.
    EXPECT_EQ(States({2}), stranger.States());
    EXPECT_EQ(8, count);

    EXPECT_EQ(0, m_manager->Detach(&points[0], &count));
    EXPECT_EQ(7, count);
    // Detaching points[0] freed a place, so the point refused earlier now fits. After Attach and
    // CompleteAttach it holds exactly one state 1 for the running SSDP.
    ASSERT_EQ(0, m_manager->Attach(&points[8], &count));
    EXPECT_EQ(0, m_manager->CompleteAttach(&points[8]));
    EXPECT_EQ(States({1}), points[8].States());
    EXPECT_EQ(0, m_manager->CompleteAttach(&stranger));
    EXPECT_EQ(States({2}), stranger.States()) << "CompleteAttach reaches attached points only";
    // Starts at 1 because points[0] has already been detached.
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(0, m_manager->Detach(&points[i], &count));
    }
}

TEST_F(DaemonNet, InterfaceListNamesPortsAndAddresses)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(Veth(peer));
    const std::string veth = peer.LocalIf();

    ASSERT_EQ(0, m_manager->AddNwIf("abcdefghijklmnopqrst")); // 20 characters
    // Names are compared by their first 16 characters. Both names shorten to "abcdefghijklmnop",
    // so the second add succeeds without a new entry and the count stays 1.
    EXPECT_EQ(0, m_manager->AddNwIf("abcdefghijklmnopXYZ")) << "the same first 16";
    EXPECT_EQ(1, m_manager->GetNwIfCount());
    EXPECT_EQ(0, m_manager->SetEventPortIF(5000, "abcdefghijklmnop"));
    int error = -1;
    EXPECT_EQ(5000, m_manager->GetEventPortIF("abcdefghijklmnopqrst", &error));
    EXPECT_EQ(0, error);
    // Only 15 characters, so it matches nothing. The return value 0 is also a valid port, which is
    // why the error output has to be checked.
    EXPECT_EQ(0, m_manager->GetEventPortIF("abcdefghijklmno", &error));
    EXPECT_EQ(UPNP_CP_ERR_NO_INTERFACE, error);
    EXPECT_EQ(UPNP_CP_ERR_NO_INTERFACE, m_manager->SetEventPortIF(1, "nothere0"));

    ASSERT_EQ(0, m_manager->RemoveAllNwIf());
    EXPECT_EQ(0, m_manager->GetNwIfCount());
    ASSERT_EQ(0, m_manager->AddNwIf("lo"));
    // The first slot held port 5000 before RemoveAllNwIf; the new entry must not inherit it.
    EXPECT_EQ(0, m_manager->GetEventPortIF("lo", &error)) << "a reused slot starts with port 0";
    ASSERT_EQ(0, m_manager->AddNwIf(veth.c_str()));
    EXPECT_EQ(0, m_manager->SetEventPortIF(-1, veth.c_str()));

    EXPECT_EQ(nullptr, m_manager->GetNwIfName(0)) << "disabled";
    ASSERT_EQ(0, m_manager->EnableAll());
    // The name is a new array owned by the caller, to be released with delete[].
    char* name = m_manager->GetNwIfName(0);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("lo", name);
    delete[] name;
    // Valid indexes are 0 and 1 here; one below and one above both give null.
    EXPECT_EQ(nullptr, m_manager->GetNwIfName(-1));
    EXPECT_EQ(nullptr, m_manager->GetNwIfName(2));

    UpnpAddress* list = nullptr;
    unsigned n = 0;
    // With the last argument false, entries with port -1 are listed too, so both interfaces appear
    // in list order.
    ASSERT_EQ(0, m_manager->GetAddresses(&list, &n, false));
    ASSERT_EQ(2u, n);
    EXPECT_STREQ("127.0.0.1", list[0].ipAddress);
    EXPECT_EQ(-1, list[0].port);
    EXPECT_EQ(peer.LocalAddr(), list[1].ipAddress);
    // Released before the next call, which overwrites the same pointer. The count passed must be
    // the one returned with the list.
    m_manager->FreeAddresses(list, n);
    ASSERT_EQ(0, m_manager->GetAddresses(&list, &n, true));
    ASSERT_EQ(1u, n) << "port -1 is left out";
    EXPECT_STREQ("127.0.0.1", list[0].ipAddress);
    EXPECT_EQ(0, list[0].port);
    m_manager->FreeAddresses(list, n);

    ASSERT_EQ(0, m_manager->DisableAll());
    EXPECT_FALSE(m_manager->IsInitialized());
    ASSERT_EQ(0, m_manager->RemoveAllNwIf());
    // With an empty list both calls are errors rather than doing nothing successfully.
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->EnableAll());
    EXPECT_EQ(UPNP_ERR_INVALID, m_manager->DisableAll());
    ASSERT_EQ(0, m_manager->AddNwIf("lo"));
    ASSERT_EQ(0, m_manager->AddNwIf(veth.c_str()));
    // The veth takes the second slot again, where port -1 was set before the removal.
    EXPECT_EQ(0, m_manager->GetEventPortIF(veth.c_str(), &error)) << "the stale -1 is gone";
}

TEST_F(DaemonNet, XAvValuesAreFixedWhileSsdpRunsAndGoIntoTheSearch)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup("127.0.0.1"));
    // Listens before SSDP is enabled, so the search cannot be missed. It uses the group socket
    // and, being declared later, is destroyed first.
    Recorder wire(group);

    ASSERT_EQ(0, UpnpGenericCP::SetXAvClientInfo("1.0", nullptr, "Maker", "Model", "2.0", nullptr));
    ASSERT_EQ(0, UpnpGenericCP::SetXAvPhysicalUnitInfo("Phone", "Living room", nullptr));
    VaskString value;
    ASSERT_EQ(0, m_manager->GetXAvClientInfo(value));
    // Kept as read before the start, to compare with the value after the refused changes and with
    // the header on the wire.
    const std::string client = value.CStr();
    ASSERT_EQ(0, m_manager->GetXAvPhysicalUnitInfo(value));
    const std::string unit = value.CStr();
    EXPECT_NE(std::string::npos, unit.find("pl=TGl2aW5nIHJvb20=")) << unit; // Base64 of the pl text

    ASSERT_EQ(0, UpnpGenericCP::Enable("lo", "daemon"));
    // Both routes are refused while SSDP runs, and the read that follows shows that the stored
    // value did not change.
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, m_manager->SetXAvClientInfo("av=9"));
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, UpnpGenericCP::SetXAvClientInfo("9", nullptr, "c", "m", "v", nullptr));
    ASSERT_EQ(0, m_manager->GetXAvClientInfo(value));
    EXPECT_EQ(client, value.CStr());

    EXPECT_EQ(0, m_pool->Refresh(1, "ssdp:all", nullptr, nullptr));
    ASSERT_TRUE(wire.WaitFor("M-SEARCH", 1, 5000));
    std::vector<Datagram> searches = wire.Matching("M-SEARCH");
    // The line breaks on both sides make this match the whole header line, not just a part of a
    // longer value.
    EXPECT_NE(std::string::npos, searches[0].text.find("\r\nX-AV-Client-Info: " + client + "\r\n"))
        << searches[0].text;
    EXPECT_NE(std::string::npos, searches[0].text.find("\r\nX-AV-Physical-Unit-Info: " + unit + "\r\n"));
    EXPECT_NE(std::string::npos, searches[0].text.find("\r\nST: ssdp:all\r\n"));
}

TEST_F(DaemonNet, StaticFunctionsCheckTheDaemonPath)
{
    struct Case {
        const char* path;
        int result;
    };
    const Case cases[] = {{nullptr, 0}, {"daemon", 0}, {"other", UPNP_ERR_NOT_INITIALISED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "null");
        EXPECT_EQ(c.result, UpnpGenericCP::AddNwIf("lo", c.path));
        // The path is checked first. For an accepted path, lo is listed but not enabled, so
        // UPNP_CP_ERR_RUNNING is expected; for "other" the path error comes back instead.
        EXPECT_EQ(c.result == 0 ? UPNP_CP_ERR_RUNNING : c.result, UpnpGenericCP::Disable("lo", c.path));
        EXPECT_EQ(c.result, UpnpGenericCP::DisableAll(c.path));
        EXPECT_EQ(c.result,
                  UpnpGenericCP::SetXAvClientInfo(nullptr, nullptr, nullptr, nullptr, nullptr, c.path));
    }
    m_daemon.Stop();
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, UpnpGenericCP::AddNwIf("lo", nullptr)) << "no daemon runs";
    ASSERT_EQ(0, m_daemon.Start("cpd"));
    // The second start reports success but keeps the first path: "again" is refused below while
    // "cpd" works.
    ASSERT_EQ(0, m_daemon.Start("again")) << "a started daemon makes nothing twice";
    // Also replaces the pointer fetched in SetUp, which belonged to the daemon stopped above.
    EXPECT_EQ(m_manager = upnpCpStateManager::GetInstance(), upnpCpStateManager::GetInstance());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, UpnpGenericCP::AddNwIf("lo", "again"));
    EXPECT_EQ(0, UpnpGenericCP::AddNwIf("lo", "cpd"));
    EXPECT_EQ(0, UpnpGenericCP::Enable("lo", "cpd"));
    EXPECT_EQ(0, UpnpGenericCP::DisableAll("cpd"));
    EXPECT_EQ(0, UpnpGenericCP::RemoveAllNwIf("cpd"));
}

TEST_F(DaemonNet, NotifyFromAnotherHostReachesThePoolAndEveryPoint)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(Veth(peer));
    PoolReadingCP& a = m_reader;
    RecordingCP& b = m_cp[1];
    ASSERT_EQ(0, m_manager->Attach(&a, nullptr));
    ASSERT_EQ(0, m_manager->Attach(&b, nullptr));
    ASSERT_EQ(0, m_manager->Enable(peer.LocalIf().c_str()));

    const std::string udn = "uuid:11111111-2222-3333-4444-555555555555";
    ASSERT_EQ(0, SendFromPeer(peer, Alive(udn, peer.PeerAddr())));
    ASSERT_TRUE(PirlWaitUntil([&] { return b.Saw(udn); }, 10000));
    // Checked without a wait of its own: a was attached before b, and b has already been served.
    EXPECT_TRUE(a.Saw(udn, nullptr, false)) << "NOTIFY messages carry no user data";
    EXPECT_GE(a.m_found.load(), 1) << "the callback found the record in the pool";
    upnpCpDiscovery::deviceStatus status = upnpCpDiscovery::FREE;
    ASSERT_TRUE(InPool(udn, &status));
    EXPECT_EQ(upnpCpDiscovery::NEW, status);

    // Malformed or foreign messages from the same host, then a good one: once the good one
    // has arrived, the others were dropped before any control point saw them.
    const std::string stranger = "uuid:99999999-2222-3333-4444-555555555555";
    const std::string overlong = "uuid:" + std::string(64, 'o'); // 69 characters
    ASSERT_EQ(0, SendFromPeer(peer, Alive(stranger, "198.18.0.66"), 2)) << "location on another host";
    ASSERT_EQ(0, SendFromPeer(peer, Alive(overlong, peer.PeerAddr()), 2));
    ASSERT_EQ(0, SendFromPeer(peer, "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n", 2)) << "cut head";
    // The suffix makes a different UDN. Saw compares whole strings, so the earlier sightings of
    // udn do not satisfy the wait.
    ASSERT_EQ(0, SendFromPeer(peer, Alive(udn + "-2", peer.PeerAddr()), 2));
    ASSERT_TRUE(PirlWaitUntil([&] { return b.Saw(udn + "-2"); }, 10000));
    EXPECT_FALSE(b.Saw(stranger));
    EXPECT_FALSE(InPool(stranger));
    EXPECT_FALSE(b.Saw(overlong));
    // The first 68 characters are looked up in case the UDN had been shortened and stored instead
    // of dropped.
    EXPECT_FALSE(InPool(overlong.substr(0, 68)));
}

TEST_F(DaemonNet, RefreshSearchesAndFillsThePool)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(Veth(peer));
    RecordingCP& a = m_cp[0];
    ASSERT_EQ(0, m_manager->Attach(&a, nullptr));
    ASSERT_EQ(0, m_manager->Enable(peer.LocalIf().c_str()));

    const std::string udn = "uuid:aaaaaaaa-2222-3333-4444-555555555555";
    // Plays the device in the peer: waits for a search on the group and answers once. Exit code 1
    // or 2 means a socket failed, 3 that no search came in 100 waits of 100 ms, about 10 s.
    pid_t device = peer.StartInPeer([&] {
        UdpSocket group;
        if (!group.JoinGroup(peer.PeerAddr())) {
            return 1;
        }
        UdpSocket answer;
        if (!answer.Bind(peer.PeerAddr(), 0)) {
            return 2;
        }
        for (int i = 0; i < 100; ++i) {
            std::string text;
            sockaddr_in from{};
            if (group.Receive(100, &text, &from) && text.compare(0, 8, "M-SEARCH") == 0) {
                // Goes to the searcher's own address and port, not to the group.
                answer.SendTo(Response(udn, peer.PeerAddr()), from);
                return 0;
            }
        }
        return 3;
    });
    // Only the address matters; it is the user data expected back in the callback.
    int tag = 0;
    EXPECT_EQ(0, m_pool->Refresh(2, nullptr, &tag, nullptr));
    EXPECT_EQ(0, PirlVethPeer::Wait(device, 10000));
    EXPECT_TRUE(a.Saw(udn, &tag, false)) << "responses carry the search's user data";
    upnpCpDiscovery::deviceStatus status = upnpCpDiscovery::FREE;
    ASSERT_TRUE(InPool(udn, &status));
    EXPECT_EQ(upnpCpDiscovery::NEW, status);
}

TEST_F(DaemonNet, StopWhileAMessageIsBeingDeliveredReturns)
{
    PirlVethPeer peer(0);
    ASSERT_TRUE(Veth(peer));
    PoolReadingCP& a = m_reader;
    // Long enough for Stop to begin while the callback sleeps. Only one message is sent, so there
    // is one such hold.
    a.m_holdMs = 1500;
    ASSERT_EQ(0, m_manager->Attach(&a, nullptr));
    ASSERT_EQ(0, m_manager->Enable(peer.LocalIf().c_str()));
    ASSERT_EQ(0, SendFromPeer(peer, Alive("uuid:bbbbbbbb-2222-3333-4444-555555555555", peer.PeerAddr()), 1));
    ASSERT_TRUE(a.m_entered.Wait(10000));
    PirlRunWithin(20000, "stop during a delivery", [this] { m_daemon.Stop(); });
    // The stop is still reported to the point that was being held up, after the 1 it got from
    // Enable.
    EXPECT_EQ(2, a.States().back());
}

} // namespace
