// SSDP control point over real multicast on the loop-back interface of the private
// namespace: the C functions' states, address checks, the search's sends and timing, stale
// and fresh responses, cancellation, the clock check, the NOTIFY listener, and a
// start/stop/search/cancel loop for the sanitizer build.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "SsdpTestSupport.h"
#include "UpnpStatus.h"
#include "upnpSsdpControlPoint.h"

using namespace ssdptest;

namespace
{

// Drives the control point in two ways: through the C functions, which share one instance between
// Initialize and Finalize, and through local upnpSsdpControlPoint objects where a test needs the
// sockets or its own callback. UdpSocket and Recorder play the network side, and a Recorder
// callback can answer an M-SEARCH at the address it came from. Records that reach Collect land in
// globals, which SetUp empties so that one test does not see the records of another. Search blocks
// until its wait is over, so its results can be checked as soon as it returns, while NOTIFY
// records have to be polled for.
const char kLo[] = "127.0.0.1";

// Guards both vectors below, because the listener can call Collect while the test thread is
// polling Seen().
std::mutex gSeenMutex;
std::vector<std::string> gSeen; // USNs of records passed to Collect
// Filled under the same lock as gSeen, so entry i here belongs to entry i there.
std::vector<void*> gSeenUser;

// A record without a USN is stored as an empty string, so it still counts in the size checks.
int Collect(UpnpCpSsdpInfo* info, void* user)
{
    std::lock_guard<std::mutex> guard(gSeenMutex);
    gSeen.push_back(info->GetHeader("USN") != nullptr ? info->GetHeader("USN") : "");
    gSeenUser.push_back(user);
    return 0;
}

// Returns a copy, so the caller can loop over it without the lock. The mutex is not recursive:
// calling this while holding gSeenMutex would deadlock, which is why tests take their own guard
// after the call.
std::vector<std::string> Seen()
{
    std::lock_guard<std::mutex> guard(gSeenMutex);
    return gSeen;
}

// ST stays upnp:rootdevice whatever USN is passed, so two responses built here differ in their USN
// line alone unless ip differs too.
std::string Response(const std::string& usn, const std::string& ip = kLo)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: http://" + ip +
           ":8080/d.xml\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nST: upnp:rootdevice\r\nUSN: " + usn + "\r\n\r\n";
}

// The ip goes into LOCATION alone; the sender's address is that of the socket used. Passing
// another ip therefore makes a NOTIFY whose LOCATION host is not its sender.
std::string Alive(const std::string& usn, const std::string& ip = kLo)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: "
           "http://" +
           ip + ":8080/d.xml\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " +
           usn + "\r\n\r\n";
}

class SsdpControlPointNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(EnableLoopbackMulticast());
        std::lock_guard<std::mutex> guard(gSeenMutex);
        gSeen.clear();
        gSeenUser.clear();
    }
    // The result is ignored on purpose: tests that finalize themselves or use a local object have
    // no instance left, and the call then returns VASK_ERR_STATE.
    void TearDown() override { UpnpSsdpControlPointFinalize(); }
};

TEST_F(SsdpControlPointNet, FunctionsNeedAnInstance)
{
    UpnpAddress lo = {kLo, -1};
    // Round 0 runs before Initialize and round 1 after Finalize, so the same seven refusals show
    // that Finalize leads back to the initial state.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointFinalize());
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointSetXAvPhysicalUnitInfo("pa=x"));
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointSetXAvClientInfo("av=1"));
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointStart(&lo, 1, 4));
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointStop());
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpSearch("ssdp:all", 1, nullptr));
        EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpSearchCancel());
        if (round == 0) {
            ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
            // A second Initialize is refused and leaves the first instance in place, as the
            // successful Finalize after it shows.
            EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointInitialize(Collect));
            EXPECT_EQ(0, UpnpSsdpControlPointFinalize());
        }
    }
}

TEST_F(SsdpControlPointNet, StartChecksTheListAndLeavesNothingOpenOnFailure)
{
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    struct Case {
        const char* name;
        std::vector<UpnpAddress> list;
        unsigned int ttl;
        int result;
    };
    // Two kinds of failure are told apart. VASK_ERR_INVALID is for lists and TTLs refused as
    // arguments; VASK_ERR_SOCKET is for text that is no numeric address, such as "localhost", and
    // for a well-formed address that no interface holds.
    const Case cases[] = {
        {"port 1023", {{kLo, 1023}}, 4, VASK_ERR_INVALID},
        {"port 79", {{kLo, 79}}, 4, VASK_ERR_INVALID},
        {"two entries on one address", {{kLo, 40000}, {kLo, 40001}}, 4, VASK_ERR_INVALID},
        {"no address text", {{nullptr, -1}}, 4, VASK_ERR_INVALID},
        {"empty list", {}, 4, VASK_ERR_INVALID},
        {"TTL 256", {{kLo, -1}}, 256, VASK_ERR_INVALID},
        {"not an address", {{"localhost", -1}}, 4, VASK_ERR_SOCKET},
        {"address of no interface", {{"198.18.200.1", -1}}, 4, VASK_ERR_SOCKET},
    };
    // Counted after Initialize, so that descriptors the instance may own already do not disturb
    // the comparison.
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        // An empty list goes in as a null pointer with count 0, since data() of an empty vector
        // may or may not be null.
        EXPECT_EQ(c.result, UpnpSsdpControlPointStart(c.list.empty() ? nullptr : c.list.data(),
                                                      static_cast<unsigned int>(c.list.size()), c.ttl))
            << c.name;
        EXPECT_EQ(before, OpenDescriptors()) << c.name;
    }
    // Port 80 is accepted although 79 and 1023 are refused, so the port rule is not a plain lower
    // bound.
    UpnpAddress ok[] = {{kLo, 80}};
    ASSERT_EQ(0, UpnpSsdpControlPointStart(ok, 1, 4));
    // While started, a further Start and the X-AV setter are refused without disturbing the
    // running state: the Stop that follows still succeeds once, and the descriptor count returns
    // to its starting value.
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointStart(ok, 1, 4));
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointSetXAvClientInfo("av=1"));
    EXPECT_EQ(0, UpnpSsdpControlPointStop());
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpControlPointStop());
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(SsdpControlPointNet, ReservedPortTakenDoesNotStopTheStart)
{
    UdpSocket holder;
    // Occupies UDP port 1024 on the wildcard address, so the control point cannot bind its reserve
    // socket there. Start must treat that as harmless and report -1 for the socket.
    ASSERT_TRUE(holder.Bind("0.0.0.0", 1024));
    upnpSsdpControlPoint cp(Collect);
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, cp.Start(&lo, 1, 4));
    EXPECT_EQ(-1, cp.GetReserveSocket());
    EXPECT_EQ(0, cp.Stop());
    holder.Close();
    // With the port free again, the same object gets its reserve socket, so the earlier miss is
    // not remembered.
    ASSERT_EQ(0, cp.Start(&lo, 1, 4));
    EXPECT_GE(cp.GetReserveSocket(), 0);
    EXPECT_EQ(0, cp.Stop());
}

TEST_F(SsdpControlPointNet, SearchSendsThreeTimesThenWaitsMxAndAQuarter)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    // Recording begins before the first search, otherwise the first of the three datagrams could
    // be missed.
    Recorder wire(group);
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    ASSERT_EQ(0, UpnpSsdpControlPointSetXAvClientInfo("av=5.0; cn=\"Maker\""));
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, UpnpSsdpControlPointStart(&lo, 1, 4));

    // MX is accepted from 1 to 120, so 0 and 121 are the nearest values outside. A null target is
    // refused here, unlike in the repeated-search class.
    EXPECT_EQ(VASK_ERR_INVALID, UpnpSsdpSearch("ssdp:all", 0, nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, UpnpSsdpSearch("ssdp:all", 121, nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, UpnpSsdpSearch(nullptr, 1, nullptr));
    // Gives a wrongly sent datagram time to reach the recorder before its absence is checked.
    PplThreadSleep(200);
    EXPECT_TRUE(wire.Matching("M-SEARCH").empty());

    EXPECT_EQ(0, UpnpSsdpSearch("upnp:rootdevice", 1, nullptr));
    // Taken directly after the return, because the final wait is measured from the third datagram
    // to this moment: MX 1 gives 1000 ms, plus 250 ms.
    const int64_t returned = PirlNowMs();
    std::vector<Datagram> sent = wire.Matching("M-SEARCH");
    ASSERT_EQ(3u, sent.size());
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i].atMs - sent[i - 1].atMs, 60); // 100 ms, less the recorder's jitter
    }
    EXPECT_GE(returned - sent[2].atMs, 1150); // 1250 ms, less the recorder's jitter
    EXPECT_LT(returned - sent[2].atMs, 4000);
    // The whole text is compared, which also fixes the header order: ST comes before MAN here, and
    // the X-AV line follows MX.
    EXPECT_EQ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: upnp:rootdevice\r\n"
              "MAN: \"ssdp:discover\"\r\nMX: 1\r\nX-AV-Client-Info: av=5.0; cn=\"Maker\"\r\n\r\n",
              sent[0].text);
}

TEST_F(SsdpControlPointNet, StaleResponsesAreDroppedAndFreshOnesAllPassedOn)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    // Declared before the recorder, so it is destroyed after it; the recorder's callback uses this
    // socket by reference.
    UdpSocket device;
    ASSERT_TRUE(device.Bind(kLo, 0));
    // Every M-SEARCH gets two answers (a duplicate included) and one of another ST.
    Recorder wire(group, [&](const Datagram& d) {
        if (d.text.find("M-SEARCH") == 0) {
            device.SendTo(Response("uuid:fresh::upnp:rootdevice"), d.from);
            device.SendTo(Response("uuid:other::urn:x:service:Y:1"), d.from);
        }
    });
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    // A fixed port is needed here, because the stale response must be addressed to the search
    // socket before a search has revealed its port.
    UpnpAddress lo = {kLo, 40000};
    ASSERT_EQ(0, UpnpSsdpControlPointStart(&lo, 1, 4));
    ASSERT_TRUE(device.SendTo(Response("uuid:stale::upnp:rootdevice"), Address(kLo, 40000)));
    // Lets the stale response settle in the socket's receive queue, so that the search finds it
    // there and has to discard it before its first send.
    PplThreadSleep(50);
    int user = 0;
    ASSERT_EQ(0, UpnpSsdpSearch("upnp:rootdevice", 1, &user));
    std::vector<std::string> seen = Seen();
    // A count of six means that repeated USNs are not merged and that a USN naming another type is
    // not filtered out.
    EXPECT_EQ(6u, seen.size()); // three sends, two answers each
    for (const std::string& usn : seen) {
        EXPECT_NE("uuid:stale::upnp:rootdevice", usn);
    }
    std::lock_guard<std::mutex> guard(gSeenMutex);
    for (void* u : gSeenUser) {
        EXPECT_EQ(&user, u);
    }
}

// Answers are read from the first send on: the answer to the first datagram reaches the
// callback before the second datagram leaves. The search socket asks for 1 MiB of receive
// buffer, of which the kernel grants what its maximum allows (and doubles it).
TEST_F(SsdpControlPointNet, AnswersAreReadBetweenTheSends)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    UdpSocket device;
    ASSERT_TRUE(device.Bind(kLo, 0));
    // Zero stands for "no answer yet"; the callback below replaces it once.
    std::atomic<int64_t> firstAnswerAt{0};
    Recorder wire(group, [&](const Datagram& d) {
        if (d.text.find("M-SEARCH") == 0) {
            device.SendTo(Response("uuid:early::upnp:rootdevice"), d.from);
        }
    });
    upnpSsdpControlPoint cp(nullptr);
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, cp.Start(&lo, 1, 4));
    int granted = 0;
    socklen_t length = sizeof granted;
    ASSERT_EQ(0, getsockopt(cp.GetSendSocket(0), SOL_SOCKET, SO_RCVBUF, &granted, &length));
    long maximum = 0;
    FILE* f = fopen("/proc/sys/net/core/rmem_max", "r");
    if (f != nullptr) {
        EXPECT_EQ(1, fscanf(f, "%ld", &maximum));
        fclose(f);
        // On Linux the value read back is twice the size granted. With a maximum of 212992, for
        // example, the smaller of that and 1048576 is 212992, so at least 425984 is expected. The
        // check is skipped if the maximum cannot be read.
        EXPECT_GE(granted, 2 * std::min<long>(maximum, upnpSsdpControlPoint::m_SEARCH_RECEIVE_BUFFER));
    }
    // The exchange succeeds only while the value is still 0, so later answers cannot overwrite the
    // first time. The lambda captures nothing, which lets it convert to a plain function pointer;
    // its state arrives through user.
    auto stamp = [](UpnpCpSsdpInfo*, void* user) {
        std::atomic<int64_t>* at = static_cast<std::atomic<int64_t>*>(user);
        int64_t none = 0;
        at->compare_exchange_strong(none, PirlNowMs());
        return 0;
    };
    EXPECT_EQ(0, cp.Search("upnp:rootdevice", 1, &firstAnswerAt, stamp));
    std::vector<Datagram> sent = wire.Matching("M-SEARCH");
    ASSERT_EQ(3u, sent.size());
    ASSERT_NE(0, firstAnswerAt.load());
    EXPECT_LT(firstAnswerAt.load(), sent[1].atMs);
    EXPECT_EQ(0, cp.Stop());
}

TEST_F(SsdpControlPointNet, CancelEndsOnlyTheRunningSearch)
{
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, UpnpSsdpControlPointStart(&lo, 1, 4));
    // With no search running there is nothing to cancel, and the call reports VASK_ERR_FAILURE.
    EXPECT_EQ(VASK_ERR_FAILURE, UpnpSsdpSearchCancel());

    std::atomic<int> result{-1};
    std::atomic<int64_t> endedAt{0};
    std::thread search([&] {
        result = UpnpSsdpSearch("ssdp:all", 10, nullptr);
        endedAt = PirlNowMs();
    });
    int first = VASK_ERR_FAILURE;
    // The new thread may not have entered its search yet, so cancelling is retried until the
    // answer is something other than "no search running". The assignment inside the condition
    // keeps that first answer for the check below.
    ASSERT_TRUE(PirlWaitUntil([&] { return (first = UpnpSsdpSearchCancel()) != VASK_ERR_FAILURE; }, 5000));
    const int64_t cancelledAt = PirlNowMs();
    EXPECT_EQ(0, first);
    // A second cancel of the same search reports that it has been cancelled already.
    EXPECT_EQ(VASK_ERR_CANCELLED, UpnpSsdpSearchCancel());
    search.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, result.load());
    // Left alone, a search with MX 10 would last more than ten seconds, so this bound proves an
    // early end. Reading endedAt is sound because the thread has been joined.
    EXPECT_LT(endedAt - cancelledAt, 2000); // the three sends and one 500 ms slice at most

    const int64_t start = PirlNowMs();
    EXPECT_EQ(0, UpnpSsdpSearch("ssdp:all", 1, nullptr));
    // The earlier cancel must not leak into this search, so it has to run its full length: two
    // gaps of 100 ms between the sends plus 1250 ms, less 20 ms of tolerance, makes 1430 ms.
    EXPECT_GE(PirlNowMs() - start, 1250 + 200 - 20);
    EXPECT_EQ(VASK_ERR_FAILURE, UpnpSsdpSearchCancel());
}

TEST_F(SsdpControlPointNet, SearchStopsWhenTheTickClockStepsBack)
{
    upnpSsdpControlPoint cp(nullptr);
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, cp.Start(&lo, 1, 4));
    struct Case {
        bool failing;
        int result;
    };
    // A clock that steps back and a clock that cannot be read give different errors. Both cases
    // use the same object, so the first failed search must leave it able to search again.
    const Case cases[] = {{false, VASK_ERR_CLOCK_BACKWARDS}, {true, VASK_ERR_CREATE}};
    for (const Case& c : cases) {
        PirlFakeClock clock(PirlFakeClock::kTickClock);
        // -1 means "still running" to the wait below, so it must differ from both expected
        // results.
        std::atomic<int> result{-1};
        std::thread search([&] { result = cp.Search("ssdp:all", 5, nullptr, nullptr); });
        // The search reads the clock at least once after its sends before the change.
        ASSERT_TRUE(PirlWaitUntil([&] { return clock.Reads() >= 2; }, 5000));
        if (c.failing) {
            clock.SetFailing(true);
        } else {
            clock.AdvanceMs(-1000);
        }
        ASSERT_TRUE(PirlWaitUntil([&] { return result.load() != -1; }, 5000));
        search.join();
        EXPECT_EQ(c.result, result.load());
    }
    EXPECT_EQ(0, cp.Stop());
}

TEST_F(SsdpControlPointNet, ListenerPassesEachAliveWithoutUserData)
{
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, UpnpSsdpControlPointStart(&lo, 1, 4));
    UdpSocket device;
    ASSERT_TRUE(device.Bind(kLo, 0));
    // Without this the routing table would choose the outgoing interface, and the group datagrams
    // might not leave on loop-back.
    ASSERT_TRUE(device.SetMulticastInterface(kLo));
    ASSERT_TRUE(device.SendToGroup(Alive("uuid:notify::upnp:rootdevice")));
    // Neither this datagram nor the next may reach the callback: this one lacks proper headers,
    // and the next names a LOCATION host other than its sender.
    ASSERT_TRUE(device.SendToGroup("NOTIFY * HTTP/1.1\r\nbroken\r\n\r\n"));
    ASSERT_TRUE(device.SendToGroup(Alive("uuid:elsewhere::upnp:rootdevice", "198.18.0.9")));
    ASSERT_TRUE(PirlWaitUntil([] { return !Seen().empty(); }, 5000));
    // The first record may arrive before the two bad datagrams are handled, so the test waits a
    // little longer to catch one that slips through.
    PplThreadSleep(200);
    EXPECT_EQ(std::vector<std::string>{"uuid:notify::upnp:rootdevice"}, Seen());
    std::lock_guard<std::mutex> guard(gSeenMutex);
    // NOTIFYs belong to no search, so there is no user pointer to hand on.
    EXPECT_EQ(nullptr, gSeenUser[0]);
}

TEST_F(SsdpControlPointNet, WorksWithDescriptorsAbove1023)
{
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit raised = saved;
    // Raises the soft limit to 4096, or to the hard limit if that is lower, since an unprivileged
    // process cannot go beyond it.
    raised.rlim_cur = raised.rlim_max < 4096 ? raised.rlim_max : 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &raised));
    std::vector<int> fillers;
    // dup returns the lowest free number, so the loop fills the table from the bottom and sockets
    // opened later get numbers above 1023. Those are beyond what an fd_set of select can hold, so
    // waiting on them needs another call such as poll.
    for (int fd = dup(0); fd >= 0 && fd < 1100; fd = dup(0)) {
        fillers.push_back(fd);
    }
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    UdpSocket device;
    ASSERT_TRUE(device.Bind(kLo, 0));
    Recorder wire(group, [&](const Datagram& d) {
        if (d.text.find("M-SEARCH") == 0) {
            device.SendTo(Response("uuid:high::upnp:rootdevice"), d.from);
        }
    });
    upnpSsdpControlPoint cp(Collect);
    UpnpAddress lo = {kLo, -1};
    ASSERT_EQ(0, cp.Start(&lo, 1, 4));
    // Confirms the precondition; with a lower number the test would pass without testing anything.
    EXPECT_GE(cp.GetSendSocket(0), 1024);
    EXPECT_EQ(0, cp.Search("upnp:rootdevice", 1, nullptr, nullptr));
    // One answer for each of the three sends.
    EXPECT_EQ(3u, Seen().size());
    EXPECT_EQ(0, cp.Stop());
    for (int fd : fillers) {
        close(fd);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(SsdpControlPointNet, StartStopSearchAndRacingCancels)
{
    ASSERT_EQ(0, UpnpSsdpControlPointInitialize(Collect));
    UpnpAddress lo = {kLo, -1};
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(0, UpnpSsdpControlPointStart(&lo, 1, 4));
        std::atomic<bool> done{false};
        std::thread canceller([&] {
            while (!done) {
                UpnpSsdpSearchCancel();
                // The pause grows from 1 ms in round 0 to 50 ms in round 7, so cancels hit the
                // searches at different points.
                PplThreadSleep(1 + round * 7);
            }
        });
        for (int s = 0; s < 3; ++s) {
            int rc = UpnpSsdpSearch("ssdp:all", 1, nullptr);
            // Whether a cancel lands during a given search is a matter of timing, so both results
            // are right; another code would mean that the race broke something.
            EXPECT_TRUE(rc == 0 || rc == VASK_ERR_CANCELLED) << rc;
        }
        // Must be set before the join, or the canceller would loop for good.
        done = true;
        canceller.join();
        // Stop cancels a search still running on another thread, then waits for it.
        std::thread last([] { UpnpSsdpSearch("ssdp:all", 2, nullptr); });
        // Gives the last search time to get under way, so that Stop meets it in progress. Its
        // result is not checked, because that depends on the timing.
        PplThreadSleep(50);
        EXPECT_EQ(0, UpnpSsdpControlPointStop());
        last.join();
    }
}

} // namespace
