// SSDP device over real multicast on the loop-back interface of the private namespace: the
// advertisement groups at start and stop, one-shot advertisements, search answers (timing,
// version matching, source filters, access check), the pending-response cap, a restart with
// responses pending, the skipped passes of a clock that steps back, and a failed start.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PirlFakeClock.h"
#include "SsdpDescriptions.h"
#include "SsdpTestSupport.h"
#include "UpnpStatus.h"
#include "VaskArrayMapT.h"
#include "VaskHttpUtil.h"
#include "upnpSsdpDevice.h"

using namespace ssdptest;

namespace
{

// Plays the control point's side against one upnpSsdpDevice owned by the fixture. Ask multicasts a
// search and gathers the unicast answers, while a Recorder on the group collects the NOTIFYs.
// Small text helpers turn datagrams into strings that can be compared with expected lists. The
// setters are refused while the device is started, so tests configure it first, then call
// StartOnLo, and stop it before changing anything. Advertisements and answers leave after delays,
// which is why most checks wait for a count or run until a deadline.
const char kLo[] = "127.0.0.1";

// Neither st nor mx is checked, so tests can send malformed targets and an MX as high as 120.
std::string Search(const std::string& st, int mx)
{
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " +
           std::to_string(mx) + "\r\nST: " + st + "\r\n\r\n";
}

std::string HeaderOf(const std::string& text, const std::string& name)
{
    size_t at = text.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return "<none>";
    }
    // Skips the CRLF, the name and the colon with its space: for "NT" that is 2 + 4 = 6
    // characters.
    at += name.size() + 4;
    return text.substr(at, text.find("\r\n", at) - at);
}

// The (NTS, NT) sequence of NOTIFY datagrams.
std::vector<std::string> Notifies(const std::vector<Datagram>& all)
{
    // Keeps the order of arrival, because the tests compare sequences and not just sets.
    std::vector<std::string> out;
    for (const Datagram& d : all) {
        if (d.text.compare(0, 6, "NOTIFY") == 0) {
            out.push_back(HeaderOf(d.text, "NTS") + " " + HeaderOf(d.text, "NT"));
        }
    }
    return out;
}

std::vector<std::string> ExpectedSet(const std::string& nts)
{
    // The order matters: three entries for the root device, two for the embedded device, then the
    // services in document order.
    const char* nts_[] = {"upnp:rootdevice",
                          "uuid:root-1",
                          "urn:schemas-upnp-org:device:MediaServer:1",
                          "uuid:embedded-1",
                          "urn:schemas-upnp-org:device:Embedded:1",
                          "urn:schemas-upnp-org:service:ContentDirectory:1",
                          "urn:schemas-upnp-org:service:ConnectionManager:2",
                          "urn:schemas-upnp-org:service:Other:1"};
    std::vector<std::string> out;
    for (const char* nt : nts_) {
        out.push_back(nts + " " + nt);
    }
    return out;
}

// Takes its first argument by value and appends to that copy, so byebye and alive can be passed
// several times in nested calls.
std::vector<std::string> Repeat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the same answer to each access check and keeps the client, local address and method of the
// latest one, so a test can see what the device passed in. The lock is there because the check is
// made while the test thread is busy elsewhere.
class FixedNac : public VaskHttpNac
{
  public:
    explicit FixedNac(int answer) : m_answer(answer) {}
    int CheckAccess(VaskHttpAccessInfo& info) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_calls;
        m_client = std::string(info.GetClientAddress()->GetIpAddress()) + ":" +
                   std::to_string(info.GetClientAddress()->GetPort());
        m_local = std::string(info.GetLocalAddress()->GetIpAddress()) + ":" +
                  std::to_string(info.GetLocalAddress()->GetPort());
        m_method = info.GetRequest()->GetMethod();
        return m_answer;
    }
    int Calls()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_calls;
    }
    std::string m_client, m_local, m_method;

  private:
    std::mutex m_mutex;
    int m_answer;
    int m_calls = 0;
};

class SsdpDeviceNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(EnableLoopbackMulticast());
        m_root = ExampleRoot();
        ASSERT_TRUE(m_device.IsReady());
        // The fixture registers a root but does not start the device, since some tests must change
        // settings or the root first.
        ASSERT_EQ(0, m_device.SetDeviceDescription("/desc.xml", m_root.c_str()));
    }
    // Harmless after a test that has stopped the device itself: Stop then just returns
    // VASK_ERR_STATE.
    void TearDown() override { m_device.Stop(); }

    int StartOnLo() { return m_device.Start(&m_lo, 1, 4); }

    // Sends one M-SEARCH from a fresh socket bound to (ip, port) and returns what came back
    // within waitMs.
    std::vector<Datagram> Ask(const std::string& st, int mx, int waitMs, const std::string& ip = kLo,
                              int port = 0, const std::string& via = kLo)
    {
        UdpSocket searcher;
        EXPECT_TRUE(searcher.Bind(ip, port));
        // Chooses the interface the search leaves on, which decides which of the device's
        // addresses receives it.
        EXPECT_TRUE(searcher.SetMulticastInterface(via));
        EXPECT_TRUE(searcher.SendToGroup(Search(st, mx)));
        m_askedAt = PirlNowMs();
        std::vector<Datagram> answers;
        // Listening goes on until the deadline even after an answer has come, so surplus answers
        // are caught too and a count of exactly 1 or 0 means something.
        const int64_t end = PirlNowMs() + waitMs;
        for (int64_t now = PirlNowMs(); now < end; now = PirlNowMs()) {
            Datagram d;
            // The wait is the time left and not waitMs, so several answers cannot stretch the
            // total.
            if (searcher.Receive(static_cast<int>(end - now), &d.text, &d.from)) {
                d.atMs = PirlNowMs();
                answers.push_back(d);
            }
        }
        return answers;
    }

    // The registry returns this very buffer from GetDescription. Being declared before m_device,
    // it is destroyed after it.
    std::string m_root;
    int64_t m_askedAt = 0; // when Ask sent its search
    upnpSsdpDevice m_device{nullptr};
    UpnpAddress m_lo = {kLo, 8080};
};

TEST_F(SsdpDeviceNet, StartSaysByebyeTwiceThenAliveTwiceAndStopSaysByebyeTwice)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    Recorder wire(group);
    const int64_t started = PirlNowMs();
    ASSERT_EQ(0, StartOnLo());
    EXPECT_EQ(8u, m_device.GetMessagesPerSet());
    const std::vector<std::string> byebye = ExpectedSet("ssdp:byebye");
    const std::vector<std::string> alive = ExpectedSet("ssdp:alive");
    // Four sets of eight messages: two of byebye and two of alive.
    ASSERT_TRUE(wire.WaitFor("NOTIFY", 32, 10000));
    std::vector<Datagram> all = wire.Get();
    EXPECT_EQ(Repeat(Repeat(byebye, byebye), Repeat(alive, alive)), Notifies(all));
    EXPECT_LT(all[0].atMs - started, 2000); // due 1 to 100 ms after the start
    std::vector<Datagram> alives = wire.Matching("ssdp:alive");
    EXPECT_EQ("http://127.0.0.1:8080/desc.xml", HeaderOf(alives[0].text, "LOCATION"));
    EXPECT_EQ("uuid:root-1::upnp:rootdevice", HeaderOf(alives[0].text, "USN"));
    // Index 4 is the fifth message of a set, the embedded device's type. Its USN joins the
    // embedded UDN and the type, not the root's UDN.
    EXPECT_EQ("uuid:embedded-1::urn:schemas-upnp-org:device:Embedded:1", HeaderOf(alives[4].text, "USN"));
    EXPECT_EQ("max-age=1800", HeaderOf(alives[0].text, "CACHE-CONTROL"));
    EXPECT_EQ("FedoraCore/2 UPnP/1.0 VASK-X/1.9.1", HeaderOf(alives[0].text, "SERVER"));

    // Drops the start's datagrams, so that what follows is counted for Stop alone.
    wire.Clear();
    ASSERT_EQ(0, m_device.Stop());
    ASSERT_TRUE(wire.WaitFor("NOTIFY", 16, 2000)); // sent before Stop returned
    // Leaves time for a surplus message to show up before the exact comparison.
    PplThreadSleep(200);
    EXPECT_EQ(Repeat(byebye, byebye), Notifies(wire.Get()));
    EXPECT_EQ(VASK_ERR_STATE, m_device.Stop());
}

// Passed as the user pointer of Notify. Results are collected in a vector, so that a callback made
// twice would be noticed.
struct NotifyResult {
    std::mutex mutex;
    std::vector<int> results;
    const upnpSsdpHeaderMap* headers = nullptr;
};

void OnNotified(void* user, int result, const upnpSsdpHeaderMap* headers)
{
    NotifyResult* r = static_cast<NotifyResult*>(user);
    std::lock_guard<std::mutex> guard(r->mutex);
    r->results.push_back(result);
    r->headers = headers;
}

TEST_F(SsdpDeviceNet, OneShotAdvertisementsRunOnTheTimerAndAreCancelledByStop)
{
    UdpSocket group;
    ASSERT_TRUE(group.JoinGroup(kLo));
    Recorder wire(group);
    ASSERT_EQ(0, StartOnLo());
    // Without this wait the one-shot group could mix with the start's own messages and upset the
    // counts below.
    ASSERT_TRUE(wire.WaitFor("ssdp:alive", 16, 10000)); // the first run is over
    VaskArrayMapT<VaskString, VaskString> extra;
    extra.put("X-Extra", "1");
    NotifyResult done;
    NotifyResult cancelled;
    // The caller's map is handed back by pointer, as the check on done.headers shows, so it has to
    // stay alive until the callback has run.
    ASSERT_EQ(0, m_device.Notify(OnNotified, &done, UPNP_SSDP_NOTIFICATION_BYEBYE, &extra));
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(done.mutex);
            return !done.results.empty();
        },
        5000));
    EXPECT_EQ(std::vector<int>{0}, done.results);
    EXPECT_EQ(&extra, done.headers);
    // The callback follows the last send; the recorder's thread may still be reading it.
    EXPECT_TRUE(wire.WaitFor("X-Extra: 1", 16, 5000));
    // Two sets of eight, and the extra header is in each of the sixteen datagrams.
    EXPECT_EQ(16u, wire.Matching("X-Extra: 1").size());
    EXPECT_EQ(16u, wire.Matching("ssdp:byebye\r\n").size() - 16u); // the first run's two sets, and these

    // Queued behind a running group, the second is still pending when Stop cancels it.
    NotifyResult first;
    ASSERT_EQ(0, m_device.Notify(OnNotified, &first, UPNP_SSDP_NOTIFICATION_ALIVE, nullptr));
    ASSERT_EQ(0, m_device.Notify(OnNotified, &cancelled, UPNP_SSDP_NOTIFICATION_ALIVE, nullptr));
    PplThreadSleep(30);
    ASSERT_EQ(0, m_device.Stop());
    // Just the number of callbacks is checked: how far the first group gets in 30 ms depends on
    // the machine, so its result may vary. The results are read without the mutex, as the test
    // counts on both callbacks having been made before Stop returns.
    EXPECT_EQ(1u, first.results.size());
    EXPECT_EQ(std::vector<int>{VASK_ERR_CANCELLED}, cancelled.results);
}

TEST_F(SsdpDeviceNet, AnswersMatchTheTargetWithinTheDelayFormula)
{
    const std::string v2root = ExampleRoot("2");
    ASSERT_EQ(0, m_device.SetDeviceDescription("/desc.xml", v2root.c_str()));
    ASSERT_EQ(0, StartOnLo());
    struct Case {
        const char* st;
        std::vector<std::string> answers; // "ST | USN"
    };
    // A device answers for its own version and lower ones. The root is MediaServer 2 here, so a
    // search for 1 is answered and one for 3 is not, and "x" is not a version at all. The answer
    // repeats the requested version in ST and USN: ConnectionManager 2 replies as
    // ConnectionManager:1.
    const Case cases[] = {
        {"upnp:rootdevice", {"upnp:rootdevice | uuid:root-1::upnp:rootdevice"}},
        {"uuid:embedded-1", {"uuid:embedded-1 | uuid:embedded-1"}},
        {"urn:schemas-upnp-org:device:MediaServer:1",
         {"urn:schemas-upnp-org:device:MediaServer:1 | "
          "uuid:root-1::urn:schemas-upnp-org:device:MediaServer:1"}},
        {"urn:schemas-upnp-org:device:MediaServer:3", {}},
        {"urn:schemas-upnp-org:device:MediaServer:x", {}},
        {"urn:schemas-upnp-org:service:ConnectionManager:1",
         {"urn:schemas-upnp-org:service:ConnectionManager:1 | "
          "uuid:root-1::urn:schemas-upnp-org:service:ConnectionManager:1"}},
        {"urn:schemas-upnp-org:service:Other:2", {}},
        {"urn:nothing", {}},
    };
    // All searches at once, each from its own socket.
    std::vector<std::unique_ptr<UdpSocket>> searchers;
    for (const Case& c : cases) {
        // A socket of its own for each target lets the answers be matched to the search that
        // caused them.
        searchers.emplace_back(new UdpSocket);
        ASSERT_TRUE(searchers.back()->Bind(kLo, 0));
        ASSERT_TRUE(searchers.back()->SetMulticastInterface(kLo));
        ASSERT_TRUE(searchers.back()->SendToGroup(Search(c.st, 1)));
    }
    std::vector<Datagram> all = Ask("ssdp:all", 1, 2500);
    for (size_t i = 0; i < searchers.size(); ++i) {
        std::vector<std::string> got;
        std::string text;
        // Ask has already waited 2500 ms, longer than MX 1 allows, so the answers are queued by
        // now and a zero timeout is enough to drain them.
        while (searchers[i]->Receive(0, &text)) {
            got.push_back(HeaderOf(text, "ST") + " | " + HeaderOf(text, "USN"));
            EXPECT_EQ("", HeaderOf(text, "EXT"));
            EXPECT_EQ("http://127.0.0.1:8080/desc.xml", HeaderOf(text, "LOCATION"));
        }
        EXPECT_EQ(cases[i].answers, got) << cases[i].st;
    }
    // ssdp:all: eight answers, the first within r x (500 - 70) ms, then 10 ms apart.
    ASSERT_EQ(8u, all.size());
    EXPECT_EQ("HTTP/1.1 200 OK", all[0].text.substr(0, 15));
    EXPECT_LT(all[0].atMs - m_askedAt, 680 + 1000); // generous for a loaded machine
    EXPECT_GE(all[7].atMs - all[0].atMs, 40);       // 70 ms, less the receiver's jitter
    // An ssdp:all answer carries the service's own version 2, whereas the direct search for
    // version 1 above was answered with 1.
    EXPECT_EQ("uuid:root-1::urn:schemas-upnp-org:service:ConnectionManager:2", HeaderOf(all[6].text, "USN"));
}

TEST_F(SsdpDeviceNet, AnswersComeInTheFirstHalfOfAnMxOfAtMostFive)
{
    ASSERT_EQ(0, StartOnLo());
    // Twelve searchers at once with MX 1: every one is answered within the second.
    std::vector<std::unique_ptr<UdpSocket>> searchers;
    // Taken before the first search is sent, so the one-second limit is, if anything, stricter for
    // the later searchers.
    const int64_t sent = PirlNowMs();
    for (int i = 0; i < 12; ++i) {
        searchers.emplace_back(new UdpSocket);
        ASSERT_TRUE(searchers.back()->Bind(kLo, 0));
        ASSERT_TRUE(searchers.back()->SetMulticastInterface(kLo));
        ASSERT_TRUE(searchers.back()->SendToGroup(Search("upnp:rootdevice", 1)));
    }
    for (size_t i = 0; i < searchers.size(); ++i) {
        std::string text;
        // The limit is shared by the twelve searchers. Reading them in turn loses nothing, because
        // an answer waits in its own socket's queue until its turn comes.
        const int left = static_cast<int>(sent + 1000 - PirlNowMs());
        EXPECT_TRUE(left > 0 && searchers[i]->Receive(left, &text)) << "searcher " << i;
    }
    // MX 120 is answered as MX 5 would be: within 2.5 s.
    std::vector<Datagram> answers = Ask("upnp:rootdevice", 120, 2500);
    ASSERT_EQ(1u, answers.size());
    EXPECT_LT(answers[0].atMs - m_askedAt, 2500);
}

TEST_F(SsdpDeviceNet, SourcesOutsideTheRulesGetNoAnswer)
{
    // An interface whose own subnet lies in 224.0.0.0/3, so that only the source check can
    // refuse its searchers.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add 240.0.0.1/4 dev lo"));
    UpnpAddress list[] = {{kLo, 8080}, {"240.0.0.1", 8080}};
    ASSERT_EQ(0, m_device.Start(list, 2, 4));
    struct Case {
        const char* name;
        const char* source;
        int port;
        size_t answers;
    };
    // 1023 and 1024 are the two sides of the source port limit. The last row uses an acceptable
    // port, so its address alone can be the cause of the refusal.
    const Case cases[] = {
        {"port 1900", kLo, 1900, 1},
        {"port 1023", kLo, 1023, 0},
        {"port 1024", kLo, 1024, 1},
        {"source in 224.0.0.0/3", "240.0.0.2", 5000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answers, Ask("upnp:rootdevice", 1, 2000, c.source, c.port,
                                 std::string(c.source) == kLo ? kLo : "240.0.0.1")
                                 .size())
            << c.name;
    }
    // The device is stopped before the address is removed, since Stop still sends its byebye
    // messages on that interface.
    ASSERT_EQ(0, m_device.Stop());
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr del 240.0.0.1/4 dev lo"));
}

TEST_F(SsdpDeviceNet, OnlyAnExplicitAllowOfTheAccessCheckIsAnswered)
{
    struct Case {
        int answer;
        size_t answers;
    };
    // Zero, which means success elsewhere in this interface, is not taken as permission; a check
    // has to return VASK_ACCESS_ALLOWED to get the search answered.
    const Case cases[] = {{VASK_ACCESS_ALLOWED, 1}, {VASK_ERR_ACCESS_DENIED, 0}, {0, 0}};
    for (const Case& c : cases) {
        FixedNac nac(c.answer);
        ASSERT_EQ(0, m_device.SetHttpNac(&nac));
        ASSERT_EQ(0, StartOnLo());
        EXPECT_EQ(VASK_ERR_STATE, m_device.SetHttpNac(nullptr));
        UdpSocket searcher;
        // A fixed source port makes the client address predictable for the comparison below.
        EXPECT_EQ(c.answers, Ask("upnp:rootdevice", 1, 2000, kLo, 40123).size()) << c.answer;
        EXPECT_EQ(1, nac.Calls());
        EXPECT_EQ("127.0.0.1:40123", nac.m_client);
        // The local side is given with the SSDP port 1900, not with the 8080 that the device was
        // started with.
        EXPECT_EQ("127.0.0.1:1900", nac.m_local);
        EXPECT_EQ("M-SEARCH", nac.m_method);
        // Stop has to come first, because the access check cannot be changed while the device is
        // started. It must then be cleared before nac goes out of scope, or the device would keep
        // a dangling pointer.
        ASSERT_EQ(0, m_device.Stop());
        ASSERT_EQ(0, m_device.SetHttpNac(nullptr));
    }
}

TEST_F(SsdpDeviceNet, AtMostOneHundredPendingAndARestartDropsThem)
{
    ASSERT_EQ(0, StartOnLo());
    UdpSocket searcher;
    ASSERT_TRUE(searcher.Bind(kLo, 0));
    ASSERT_TRUE(searcher.SetMulticastInterface(kLo));
    const std::string search = Search("upnp:rootdevice", 120);
    for (int i = 0; i < 110; ++i) {
        ASSERT_TRUE(searcher.SendToGroup(search));
    }
    // Answers are due within two minutes; none beyond the hundredth is queued.
    EXPECT_TRUE(PirlWaitUntil([&] { return m_device.GetPendingResponseCount() >= 95; }, 5000));
    EXPECT_LE(m_device.GetPendingResponseCount(), 100);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(0, m_device.Stop());
        // Stop empties the queue at once instead of waiting for the answers to fall due.
        EXPECT_EQ(0, m_device.GetPendingResponseCount());
        ASSERT_EQ(0, StartOnLo());
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(searcher.SendToGroup(search));
        }
        // Lets some of the new searches be queued, so that the next Stop again meets pending
        // responses.
        PplThreadSleep(50);
    }
    // The remaining pending answers go to the other socket, so this one sees just the reply to its
    // own search and shows that the device still works after the restarts.
    EXPECT_EQ(1u, Ask("upnp:rootdevice", 1, 2000).size());
}

TEST_F(SsdpDeviceNet, SkippedPassesWhileTheClockReadsEarlierDoNotSpin)
{
    ASSERT_EQ(0, StartOnLo());
    {
        PirlFakeClock clock(PirlFakeClock::kTickClock);
        PplThreadSleep(600); // the search thread records a reading of the fake clock
        clock.AdvanceMs(-10000);
        // Read after the step back, so that just the passes made with the earlier time are
        // counted.
        const int before = clock.Reads();
        EXPECT_EQ(0u, Ask("upnp:rootdevice", 1, 2000).size());
        // About three passes of 500 ms, not thousands.
        EXPECT_LT(clock.Reads() - before, 40);
    }
    EXPECT_EQ(1u, Ask("upnp:rootdevice", 1, 2000).size()); // the search still queued, or a new one
}

TEST_F(SsdpDeviceNet, AliveTooLongFailsTheStartAndLeavesNothingOpen)
{
    // X-AV values at their longest: the service-type alive no longer fits one datagram.
    const std::string info(VaskHttpUtil::m_MAX_XAV_INFO_LENGTH, 'i');
    ASSERT_EQ(0, m_device.SetXAvPhysicalUnitInfo(info.c_str()));
    ASSERT_EQ(0, m_device.SetXAvServerInfo(info.c_str()));
    // Taken before the failing start and compared after it, so a socket left open by the failure
    // would show.
    const int before = OpenDescriptors();
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, StartOnLo());
    EXPECT_EQ(before, OpenDescriptors());
    // Shortening one of the two values is enough to make the message fit again.
    ASSERT_EQ(0, m_device.SetXAvServerInfo("av=5.0"));
    // The setter accepts the line break and returns 0; the value is checked when Start builds the
    // messages. A CRLF let through there would split the header into two lines.
    ASSERT_EQ(0, m_device.SetXAvPhysicalUnitInfo("a\r\nb")); // refused by the header set
    EXPECT_EQ(VASK_ERR_INVALID, StartOnLo());
    ASSERT_EQ(0, m_device.SetXAvPhysicalUnitInfo(nullptr));
    // The same device starts after two failed attempts, so neither has left it half started.
    ASSERT_EQ(0, StartOnLo());
    EXPECT_EQ(VASK_ERR_STATE, m_device.SetXAvServerInfo(nullptr));
    EXPECT_EQ(VASK_ERR_STATE, m_device.SetDeviceDescription("/desc.xml", m_root.c_str()));
    const char* text = nullptr;
    EXPECT_EQ(0, m_device.GetDescription("/desc.xml", &text)); // served while started
    EXPECT_EQ(m_root.c_str(), text);
}

} // namespace
