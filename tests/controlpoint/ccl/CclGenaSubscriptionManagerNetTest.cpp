// The subscription manager with a real device list, timer, GENA executor and GENA control
// point, against a GENA peer on loopback: subscribe and renewal timing, device gone and
// back, removal during a stalled exchange, a full queue, and the builder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../remote/RemoteTestSupport.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaTestSupport.h"
#include "CclGenaThreadPoolExecutor.h"
#include "PirlFakeClock.h"
#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpGenaControlPoint.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

namespace
{

using remotetest::Description;
using remotetest::Device;
using remotetest::ParsedDescription;
using remotetest::Service;

// Drives a subscription manager through real threads and sockets and checks it from three sides:
// the request heads the peer received, the delays and cancels the timer recorded, and the codes
// and events the listener got. The fixture puts a device record in the list, builds a subscription
// for it and adds that to the manager, whose workers then talk to the peer. Later changes to the
// record reach the manager through the list. Exchanges run on worker threads, so tests wait for
// their results, while the effect of a dropped record can be checked at once.
const char kUdn[] = "uuid:gena-dev";
const char kType[] = "urn:schemas-upnp-org:service:RenderingControl";
const int kCallbackPort = 50032;

// The real timer, with the delays it is given and the cancels it gets recorded.
class RecordingTimer : public VaskTimer
{
  public:
    // The timer already runs once constructed, so the fixture does not start it again.
    explicit RecordingTimer(VaskThreadFactory& factory) : m_timer(factory, 8, false) { m_timer.Start(); }
    ~RecordingTimer() override { m_timer.Stop(); }
    int Schedule(VaskTimerCallback handler, void* arg, int delayMs, VaskTimerCallback cancelHandler,
                 int periodMs) override
    {
        {
            // The lock covers only the vector and is released before the real timer is called. The
            // delay is thus visible before Schedule returns, and a test that sees it may still
            // find no timer task in the subscription.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_delays.push_back(delayMs);
        }
        return m_timer.Schedule(handler, arg, delayMs, cancelHandler, periodMs);
    }
    int Cancel(VaskTimerCallback handler, void* arg, VaskTimerCallback cancelHandler) override
    {
        // Counts the calls, whether or not the timer found something to cancel.
        ++cancels;
        return m_timer.Cancel(handler, arg, cancelHandler);
    }
    int Start() override { return m_timer.Start(); }
    int Stop() override { return m_timer.Stop(); }
    std::vector<int> Delays()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delays;
    }
    std::atomic<int> cancels{0};

  private:
    VaskTimerImpl m_timer;
    std::mutex m_mutex;
    std::vector<int> m_delays;
};

std::string grant(const std::string& sid, int seconds)
{
    return GenaGrant(sid, "Second-" + std::to_string(seconds));
}

// Counts heads, not occurrences: a head that contains the text twice still adds one. The match is
// case-sensitive.
int countWith(const std::vector<std::string>& heads, const std::string& needle)
{
    int n = 0;
    for (const std::string& h : heads) {
        n += h.find(needle) != std::string::npos ? 1 : 0;
    }
    return n;
}

class CclGenaSubscriptionManagerNetTest : public ::testing::Test
{
  protected:
    CclGenaSubscriptionManagerNetTest()
        : m_factory(-1, -1), m_timer(m_factory), m_queue(8, 2), m_executor(m_queue, m_factory), m_list(8),
          m_manager(m_list, m_timer, m_executor, 10)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_manager.IsMemoryAllocated());
        ASSERT_EQ(0, m_gena.Initialize(32));
        const UpnpAddress addresses[] = {{"127.0.0.1", kCallbackPort}};
        ASSERT_EQ(0, m_gena.Start(addresses, 1, nullptr));
        ASSERT_EQ(0, m_executor.Start(2, 2, 0));
    }
    // Subscriptions leave the manager before they are deleted, and the executor stops before the
    // records go, so no worker is left to use a device tree. Removal also has to accept a
    // subscription that was refused or already removed, because some tests leave such ones in
    // m_subs.
    void TearDown() override
    {
        for (CclGenaSubscription* sub : m_subs) {
            m_manager.RemoveGenaSubscription(sub);
            delete sub;
        }
        m_subs.clear();
        m_executor.Stop();
        VaskMutexGuard guard(m_listMutex);
        while (m_list.Size() > 0) {
            CclDevice* d = m_list.GetDeviceAt(0);
            m_list.RemoveDevice(d->GetUDN());
            delete d;
        }
        m_gena.Finalize();
    }

    // A record of the device, active, with a tree whose service events at eventPath of peer.
    CclDevice* record(const PirlRoutePeer& peer, const std::string& eventPath, const char* name = "Name",
                      const char* udn = kUdn)
    {
        std::string location = peer.Url("/desc.xml");
        ParsedDescription parsed(
            location,
            Description(
                Device(udn, "<serviceList>" + Service("/scpd.xml", "/ctl", eventPath) + "</serviceList>")),
            udn);
        EXPECT_EQ(0, parsed.Status());
        UpnpCpDeviceFactory factory(nullptr);
        CclDevice* d = new CclDevice(udn, name, "001122334455");
        d->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
        d->SetRemoteDevice(factory.CreateDevice(parsed.Info(), 0));
        EXPECT_NE(nullptr, d->GetRemoteDevice());
        return d;
    }
    // The list keeps the pointer; TearDown takes the record out and deletes it.
    void addRecord(CclDevice* d)
    {
        VaskMutexGuard guard(m_listMutex);
        ASSERT_TRUE(m_list.AddDevice(d));
    }
    // Consumes d: the list does not take it over, so it is deleted here and the caller must not
    // use it afterwards.
    void updateRecord(CclDevice* d)
    {
        {
            VaskMutexGuard guard(m_listMutex);
            m_list.UpdateDevice(d);
        }
        delete d;
    }
    void setState(CclDeviceState state)
    {
        VaskMutexGuard guard(m_listMutex);
        m_list.SetDeviceState(kUdn, state);
    }
    // Remembers the subscription for TearDown, which deletes it even if the test never adds it to
    // the manager. Returns null when the builder finds nothing to subscribe to.
    CclGenaSubscription* build(const char* udn = kUdn)
    {
        CclGenaSubscriptionBuilder builder(udn, kType, 1, "/GENA/CALLBACK/PATH");
        CclGenaSubscription* sub = builder.CreateGenaSubscription(m_list, m_listMutex, &m_gena);
        if (sub != nullptr) {
            sub->SetGenaEventListener(&m_listener);
            m_subs.push_back(sub);
        }
        return sub;
    }
    // State 1 is set slightly before the renewal is recorded, so a test that needs the timer task
    // has to wait for that as well.
    bool waitState(CclGenaSubscription* sub, int state)
    {
        return PirlWaitUntil([&] { return sub->GetState() == state; }, 20000);
    }

    // The manager is declared after the list, timer and executor it refers to, so it is built
    // after them and destroyed before them. The listener and the subscription pointers go earlier
    // still, which is why TearDown must have removed the subscriptions by then.
    VaskThreadFactoryImpl m_factory;
    RecordingTimer m_timer;
    CclGenaBlockingQueue m_queue;
    CclGenaThreadPoolExecutor m_executor;
    VaskMutex m_listMutex;
    CclDeviceList m_list;
    UpnpGenaControlPoint m_gena;
    CclGenaSubscriptionManager m_manager;
    RecordingGenaListener m_listener;
    std::vector<CclGenaSubscription*> m_subs;
};

// Sends one NOTIFY to our callback server; the HTTP status of the answer.
int sendNotify(const std::string& sid, int seq, const std::string& value)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kCallbackPort);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    std::string body = "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
                       "<e:property><Volume>" +
                       value + "</Volume></e:property></e:propertyset>";
    std::string req =
        "NOTIFY /GENA/CALLBACK/PATH HTTP/1.1\r\nHOST: 127.0.0.1:" + std::to_string(kCallbackPort) +
        "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\n"
        "SID: " +
        sid + "\r\nSEQ: " + std::to_string(seq) + "\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    (void)!write(fd, req.data(), req.size());
    char buf[512];
    std::string answer;
    ssize_t n;
    // Reads until the server closes the connection or the read fails, so the answer may arrive in
    // several pieces.
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // In "HTTP/1.1 200 OK" the status takes the three characters from index 9, giving 200. An
    // answer of 12 characters or fewer gives -1, like a failed connect.
    return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : -1;
}

TEST_F(CclGenaSubscriptionManagerNetTest, SubscribeSchedulesRenewalAndEventsArrive)
{
    PirlRoutePeer peer;
    peer.Set("/evt", grant("uuid:m-1", 1800));
    addRecord(record(peer, "/evt"));
    CclGenaSubscription* sub = build();
    ASSERT_NE(nullptr, sub);
    EXPECT_STREQ(peer.Url("/evt").c_str(), sub->GetEventSubURL());
    EXPECT_EQ(300, sub->GetTimeout());

    ASSERT_EQ(0, m_manager.AddGenaSubscription(sub));
    // The same subscription cannot be listed twice; the second add fails and leaves the first one
    // running.
    EXPECT_EQ(VASK_ERR_FAILURE, m_manager.AddGenaSubscription(sub));
    ASSERT_TRUE(waitState(sub, 1));
    ASSERT_TRUE(PirlWaitUntil([&] { return m_timer.Delays().size() == 1; }, 20000));
    // The delay follows the time granted, not the 300 s asked for: 1800 s less a margin of 1 s is
    // 1799 s, or 1799000 ms.
    EXPECT_EQ(1799000, m_timer.Delays()[0]);
    EXPECT_TRUE(
        PirlWaitUntil([&] { return sub->GetTimerTask() != nullptr; }, 20000)); // recorded after Schedule
    EXPECT_EQ(1, countWith(peer.Heads(), "TIMEOUT: Second-300"));

    EXPECT_EQ(200, sendNotify("uuid:m-1", 0, "7"));
    EXPECT_EQ(200, sendNotify("uuid:m-1", 1, "9"));
    ASSERT_TRUE(PirlWaitUntil([&] { return m_listener.Events().size() == 2; }, 20000));
    EXPECT_EQ((std::vector<std::string>{std::string(kUdn) + " SEQ 0 Volume=7",
                                        std::string(kUdn) + " SEQ 1 Volume=9"}),
              m_listener.Events());
    // One code 0 for the successful subscribe; the two events add no codes.
    EXPECT_EQ(std::vector<int>{0}, m_listener.Codes());
}

// One real renewal with short timeouts; the wall clock stepped far forward and back while it
// is due neither fires it early nor holds it back.
TEST_F(CclGenaSubscriptionManagerNetTest, RenewalRunsOnTheTickClockWithItsSid)
{
    PirlRoutePeer peer;
    // A grant of 3 s less the margin of 1 s set below puts each renewal 2 s after the exchange
    // before it.
    peer.Set("/evt", grant("uuid:m-2", 3));
    addRecord(record(peer, "/evt"));
    CclGenaSubscription* sub = build();
    ASSERT_NE(nullptr, sub);
    sub->SetMinimumTimeout(1);
    sub->SetTimeoutMargin(1);
    ASSERT_EQ(0, m_manager.AddGenaSubscription(sub));
    ASSERT_TRUE(waitState(sub, 1));
    const int64_t subscribed = PirlNowMs();
    {
        PirlFakeClock wall(PirlFakeClock::kWallClock);
        // Only the wall clock is faked. The steps are one day (86400000 ms) forward and two days
        // back, which leaves it a day behind where it began.
        wall.AdvanceMs(86400000);
        EXPECT_TRUE(PirlWaitUntil([&] { return peer.Requests("/evt") >= 1; }, 500));
        EXPECT_EQ(1, peer.Requests("/evt")); // not fired early by the step forward
        wall.AdvanceMs(-2 * 86400000);
    }
    // Three requests are the first subscribe and two renewals.
    ASSERT_TRUE(PirlWaitUntil([&] { return peer.Requests("/evt") >= 3; }, 20000));
    EXPECT_GE(PirlNowMs() - subscribed, 1500); // two renewals of 2 s each, minus slack
    std::vector<std::string> heads = peer.Heads();
    // A renewal names its SID and carries no CALLBACK, while the first subscribe does the
    // opposite. The counts 2 and 1 therefore show that neither renewal fell back to a new
    // subscription.
    EXPECT_EQ(2, countWith(heads, "SID: uuid:m-2"));
    EXPECT_EQ(1, countWith(heads, "CALLBACK:"));
    std::vector<int> delays = m_timer.Delays();
    ASSERT_GE(delays.size(), 2u);
    EXPECT_EQ(2000, delays[0]);
    // The second delay comes from the first renewal, so a renewal schedules its successor by the
    // same sum, 3 - 1 = 2 s.
    EXPECT_EQ(2000, delays[1]);
}

// Record state 3 (network down) and 4 leave the subscription alone; 2 drops it with its
// renewal; a record back in state 1 subscribes afresh; a live update (new friendly name)
// changes nothing.
TEST_F(CclGenaSubscriptionManagerNetTest, DeviceGoneAndBack)
{
    PirlRoutePeer peer;
    // The two answers are used in order, so the SID tells which subscribe a state belongs to: g-1
    // for the first, g-2 for the one after the device returns.
    peer.Set("/evt", {{grant("uuid:g-1", 1800), 0}, {grant("uuid:g-2", 1800), 0}});
    addRecord(record(peer, "/evt"));
    CclGenaSubscription* sub = build();
    ASSERT_EQ(0, m_manager.AddGenaSubscription(sub));
    ASSERT_TRUE(waitState(sub, 1));
    // The renewal is recorded just after state 1; the drop below must find it to cancel.
    ASSERT_TRUE(PirlWaitUntil([&] { return sub->GetTimerTask() != nullptr; }, 20000));

    setState(CCL_DEVICE_STATE_DEACTIVATED);
    setState(CCL_DEVICE_STATE_ERROR);
    EXPECT_EQ(1, sub->GetState());
    EXPECT_EQ(0, m_timer.cancels.load());

    updateRecord(record(peer, "/evt", "Renamed"));
    setState(CCL_DEVICE_STATE_ACTIVE);
    EXPECT_EQ(1, sub->GetState());
    // Still the single request of the first subscribe: neither the rename nor the return to active
    // made the manager contact the peer.
    EXPECT_EQ(1, peer.Requests("/evt"));

    setState(CCL_DEVICE_STATE_INACTIVE);
    // Checked without waiting, because the drop is done before SetDeviceState returns. The state,
    // the cancelled renewal and the SID lookup must all have changed by then.
    EXPECT_EQ(3, sub->GetState());
    EXPECT_EQ(1, m_timer.cancels.load());
    EXPECT_EQ(nullptr, sub->GetTimerTask());
    EXPECT_EQ(nullptr, m_gena.GetSubscription("uuid:g-1"));

    updateRecord(record(peer, "/evt"));
    // Subscribing again goes through a worker, so unlike the drop it has to be waited for.
    ASSERT_TRUE(waitState(sub, 1));
    EXPECT_STREQ("uuid:g-2", sub->GetSID());
    EXPECT_EQ(2, countWith(peer.Heads(), "CALLBACK:"));
    // No head with a SID means no renewal and no UNSUBSCRIBE was sent: the old subscription was
    // dropped locally, and both requests were fresh subscribes.
    EXPECT_EQ(0, countWith(peer.Heads(), "SID:"));
    // Subscribed (0), device gone (3), device back (4), subscribed again (0).
    EXPECT_EQ((std::vector<int>{0, 3, 4, 0}), m_listener.Codes());
}

// The device comes back at another address: the subscription follows its new event URL.
TEST_F(CclGenaSubscriptionManagerNetTest, DeviceBackAtNewAddressResubscribesThere)
{
    PirlRoutePeer peer;
    PirlRoutePeer moved;
    peer.Set("/evt", grant("uuid:a-1", 1800));
    moved.Set("/evt", grant("uuid:a-2", 1800));
    addRecord(record(peer, "/evt"));
    CclGenaSubscription* sub = build();
    ASSERT_EQ(0, m_manager.AddGenaSubscription(sub));
    ASSERT_TRUE(waitState(sub, 1));
    // The record never leaves the active state here. The changed event URL alone causes the new
    // subscription, whereas an update with only a new name does not.
    updateRecord(record(moved, "/evt"));
    // The state alone would prove nothing, since it is already 1 from the old subscription; the
    // request at the new peer shows that the move has begun.
    ASSERT_TRUE(PirlWaitUntil([&] { return moved.Requests("/evt") == 1 && sub->GetState() == 1; }, 20000));
    EXPECT_STREQ("uuid:a-2", sub->GetSID());
    EXPECT_STREQ(moved.Url("/evt").c_str(), sub->GetEventSubURL());
    EXPECT_EQ(nullptr, m_gena.GetSubscription("uuid:a-1"));
    EXPECT_EQ(1, m_timer.cancels.load());
    // The old address got only the first subscribe, so nothing was sent there to end the old
    // subscription.
    EXPECT_EQ(1, peer.Requests("/evt"));
}

// A cancelled exchange stays cancelled: a later device-back asks nothing of the listener.
TEST_F(CclGenaSubscriptionManagerNetTest, RemoveDuringStalledExchangeWaitsAndSendsNoUnsubscribe)
{
    PirlRoutePeer peer;
    // The -1 makes the peer stall instead of answering, which keeps the worker inside the
    // exchange.
    peer.Set("/evt", {{grant("uuid:s-1", 1800), -1}});
    addRecord(record(peer, "/evt"));
    CclGenaSubscription* sub = build();
    ASSERT_EQ(0, m_manager.AddGenaSubscription(sub));
    // The removal must meet an exchange in progress, so the test first waits until the request has
    // reached the peer.
    ASSERT_TRUE(PirlWaitUntil([&] { return peer.Requests("/evt") == 1; }, 20000));
    // Removal waits for the worker to leave the exchange; the time limit catches a wait that never
    // ends.
    PirlRunWithin(30000, "RemoveGenaSubscription", [&] { m_manager.RemoveGenaSubscription(sub); });
    EXPECT_EQ(2, sub->GetState());
    // The device comes back after the removal. The subscription is no longer listed, so it stays
    // in state 2 and the peer gets no second request.
    updateRecord(record(peer, "/evt"));
    EXPECT_EQ(2, sub->GetState());
    EXPECT_TRUE(m_listener.Codes().empty());
    // The stalled exchange never delivered a SID, so there is no subscription to end at the peer.
    EXPECT_EQ(0, countWith(peer.Heads(), "UNSUBSCRIBE"));
    EXPECT_EQ(1, peer.Requests("/evt"));
}

// Two workers stalled and eight tasks queued: the next add is refused and not listed.
TEST_F(CclGenaSubscriptionManagerNetTest, FullQueueRefusesTheAdd)
{
    PirlRoutePeer peer;
    peer.Set("/evt", {{grant("uuid:q", 1800), -1}});
    addRecord(record(peer, "/evt"));
    std::vector<CclGenaSubscription*> subs;
    // Ten adds fill everything: two exchanges held by the two workers and eight tasks in the queue
    // of 8.
    for (int i = 0; i < 10; ++i) {
        subs.push_back(build());
        ASSERT_NE(nullptr, subs.back());
        ASSERT_EQ(0, m_manager.AddGenaSubscription(subs.back())) << i;
        // Both workers must have taken their tasks before the queue is filled. Otherwise those two
        // could still occupy queue slots, and one of the later adds would be refused too early.
        if (i == 1) {
            ASSERT_TRUE(PirlWaitUntil([&] { return peer.Requests("/evt") == 2; }, 20000));
        }
    }
    EXPECT_EQ(8, m_queue.Size());
    CclGenaSubscription* extra = build();
    EXPECT_EQ(VASK_ERR_FAILURE, m_manager.AddGenaSubscription(extra));
    // A refused add leaves the subscription in its initial state 0, as if it had never been
    // offered.
    EXPECT_EQ(0, extra->GetState());
    // Removal of the queued and stalled ones (TearDown) frees everything (ASan/LSan).
}

TEST_F(CclGenaSubscriptionManagerNetTest, BuilderFindsTheServiceOrBuildsNothing)
{
    PirlRoutePeer peer;
    // A second loopback address counts as another host, although both peers run on this machine.
    PirlRoutePeer other("127.0.0.2");
    addRecord(record(peer, "/evt"));
    // A service whose event URL names another host is refused by the tree: nothing built.
    addRecord(record(peer, other.Url("/evt"), "Other", "uuid:gena-other"));
    // Each failing row differs from the first in what makes it fail: a higher version than the
    // device offers, a service type it lacks, an unknown device, a device whose service was
    // refused, and a null callback path.
    struct Case {
        const char* udn;
        const char* type;
        int version;
        const char* path;
        bool built;
    } const cases[] = {
        {kUdn, kType, 1, "/GENA/CALLBACK/PATH", true},
        {kUdn, kType, 2, "/GENA/CALLBACK/PATH", false},
        {kUdn, "urn:schemas-upnp-org:service:AVTransport", 1, "/p", false},
        {"uuid:absent", kType, 1, "/p", false},
        {"uuid:gena-other", kType, 1, "/p", false},
        {kUdn, kType, 1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.udn);
        CclGenaSubscriptionBuilder builder(c.udn, c.type, c.version, c.path);
        // These subscriptions are never added to the manager, so the unique_ptr may free them
        // without a removal.
        std::unique_ptr<CclGenaSubscription> sub(
            builder.CreateGenaSubscription(m_list, m_listMutex, &m_gena));
        EXPECT_EQ(c.built, sub != nullptr);
        if (sub) {
            EXPECT_STREQ(c.path, sub->GetCallbackPath());
            EXPECT_STREQ(kUdn, sub->GetUDN());
            EXPECT_EQ(0, sub->GetState());
        }
    }
    CclGenaSubscriptionBuilder builder(kUdn, kType, 1, "/p");
    // Device, service and path are all valid here, so the null GENA control point alone makes the
    // builder return null.
    EXPECT_EQ(nullptr, builder.CreateGenaSubscription(m_list, m_listMutex, nullptr));
}

} // namespace
