// The GENA device through its C-style functions: subscriptions answered through a recording
// request handler, events delivered as NOTIFY to scripted callback servers on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpGenaDevice.h"
#include "UpnpLog.h"
#include "UpnpStatus.h"
#include "upnpGenaDeviceTestHooks.h"
#include "upnpGenaUtil.h"
#include "upnpHttpServerRequestHandler.h"

namespace
{

using Peer = PirlScriptedPeer;

// Answers through the device's handler interface and records what it was told.
class RecordingHandler : public upnpHttpServerRequestHandler
{
  public:
    // The client text becomes the requester's address, which the device compares with the callback
    // host. A test that subscribes for another host has to pass that host here too.
    explicit RecordingHandler(const char* client = "127.0.0.1")
        : upnpHttpServerRequestHandler(nullptr, false, nullptr, nullptr)
    {
        m_client.sin_family = AF_INET;
        inet_pton(AF_INET, client, &m_client.sin_addr);
    }
    // Records the status and returns 0, so the device takes the response as sent.
    int SendResponse(int status) override
    {
        m_status = status;
        return 0;
    }
    // The granted answer comes without a status, so 200 is filled in here. The SID is copied into
    // a string and outlives the call.
    int SendSubscribeResponse(const char* sid, long timeout) override
    {
        m_sid = sid;
        m_timeout = timeout;
        m_status = 200;
        return 0;
    }
    const sockaddr_in* GetClientAddress() override { return &m_client; }

    // -1 means that no response has been given yet, which lets a test tell silence from any real
    // status.
    int m_status = -1;
    std::string m_sid;
    long m_timeout = 0;
    sockaddr_in m_client{};
};

// Collects log lines for a test to search. The mutex is needed because the device may log from its
// own thread while the test is looking.
class CapturingAdaptor : public UpnpLogAdaptor
{
  public:
    void Write(UpnpLogLevel, const char* text) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.emplace_back(text);
    }
    // Looks for part anywhere in a line, so a test can search for an error number without knowing
    // the wording around it.
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const std::string& line : m_lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// What the path callback does for each new subscriber; set by each test.
std::function<void(const char*, const char*)> g_onSubscribe;

// The device is registered with this plain function, which passes the call on to whatever the test
// has set. Calling an empty std::function throws, hence the check: a null g_onSubscribe means that
// the subscriber gets no initial event.
void OnSubscribe(const char* path, const char* sid)
{
    if (g_onSubscribe) {
        g_onSubscribe(path, sid);
    }
}

// The casts drop const from the literals, because the fields are not const char*. The tests look
// for these values in the first NOTIFY body.
Arguments g_initial[] = {{(char*)"Volume", (char*)"5"}, {(char*)"Mute", (char*)"0"}};

// Sends the initial event to the one subscriber named by sid, unlike UpnpGenaNotify, which takes
// just a path.
void SendInitial(const char* path, const char* sid)
{
    UpnpGenaInitialNotify(path, sid, nullptr, 2, g_initial);
}

// The script for one NOTIFY: read it whole, then answer 200. A pause delays the answer and so
// keeps the device's sender waiting for it. A peer needs one such script for each event it is to
// receive.
Peer::Script Answering(int pauseMs = 0)
{
    Peer::Script script = {Peer::ReadHead(), Peer::ReadBody()};
    if (pauseMs > 0) {
        script.push_back(Peer::Pause(pauseMs));
    }
    script.push_back(Peer::Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    return script;
}

// Returns the value of a header, or an empty string if it is missing. The extra 2 covers the colon
// and the space: for SEQ the first 5 characters are compared and the value starts at index 5. The
// case of the name has to match.
std::string Field(const std::string& head, const std::string& name)
{
    for (const std::string& line : PirlHeadLines(head)) {
        if (line.compare(0, name.size() + 2, name + ": ") == 0) {
            return line.substr(name.size() + 2);
        }
    }
    return "";
}

class upnpGenaDeviceTest : public ::testing::Test
{
  protected:
    // The order matters: paths are registered between Init and Start, because registration is
    // refused once the device is accepting. The 10 is the number of subscribers a path can hold,
    // which TenSubscribersThenRefusalUntilOneExpires fills.
    void SetUp() override
    {
        g_onSubscribe = SendInitial;
        ASSERT_EQ(0, UpnpGenaDeviceInit(4, 10));
        ASSERT_EQ(0, UpnpGenaDeviceRegistCallback("/e", OnSubscribe));
        ASSERT_EQ(0, UpnpGenaDeviceRegistCallback("/f", OnSubscribe));
        ASSERT_EQ(0, UpnpGenaDeviceStart());
    }
    void TearDown() override
    {
        // The results are ignored, because StateChecks has already stopped and finalised the
        // device by then. The callback is cleared last, after the device has been shut down.
        UpnpGenaDeviceStop();
        UpnpGenaDeviceFinal();
        g_onSubscribe = nullptr;
    }
    // A new subscriber of path whose callback is the peer; its SID.
    std::string Subscribe(const Peer& peer, const char* path = "/e", const char* callbackPath = "/cb",
                          long timeout = 300)
    {
        RecordingHandler handler;
        int result =
            UpnpGenaDeviceHandleSubscribe(path, timeout, "127.0.0.1", peer.Port(), callbackPath, &handler);
        // EXPECT and not ASSERT, since the gtest ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(0, result);
        EXPECT_EQ(200, handler.m_status);
        return handler.m_sid;
    }
    // Waits up to 15 s until the first count requests have arrived with their bodies. Counting
    // requests alone would be too early, because an entry can be there before its body has been
    // read.
    static bool Received(Peer& peer, size_t count)
    {
        return PirlWaitUntil(
            [&] {
                auto seen = peer.Received();
                if (seen.size() < count) {
                    return false;
                }
                for (size_t i = 0; i < count; ++i) {
                    if (seen[i].body.empty()) {
                        return false;
                    }
                }
                return true;
            },
            15000, 10);
    }
};

TEST_F(upnpGenaDeviceTest, TenSubscribersThenRefusalUntilOneExpires)
{
    g_onSubscribe = nullptr; // no initial events here
    // Expiry is driven by hand, so the test does not have to wait a real minute.
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    std::vector<std::string> sids;
    // "uuid:" and 8-4-4-4-12 lower-case hexadecimal digits.
    auto isSid = [](const std::string& sid) {
        // 41 characters are 5 for the prefix and 36 for the rest.
        if (sid.size() != 41 || sid.compare(0, 5, "uuid:") != 0) {
            return false;
        }
        for (size_t i = 5; i < sid.size(); ++i) {
            // The first group starts at index 5 and has 8 digits, so the first dash is at 13. Each
            // group of 4 and its dash then add 5, giving 18, 23 and 28.
            const bool dash = i == 13 || i == 18 || i == 23 || i == 28;
            const char c = sid[i];
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
                return false;
            }
        }
        return true;
    };
    // Two hosts, as one host may hold only half of the records.
    const char* hosts[] = {"127.0.0.1", "127.0.0.2"};
    // The hosts alternate, so each ends up with 5 of the 10 records, exactly the half it may hold.
    // The first subscriber asks for 60 s and the others for 300 s.
    for (int i = 0; i < 10; ++i) {
        RecordingHandler handler(hosts[i % 2]);
        ASSERT_EQ(
            0, UpnpGenaDeviceHandleSubscribe("/e", i == 0 ? 60 : 300, hosts[i % 2], 8080, "/cb", &handler));
        EXPECT_TRUE(isSid(handler.m_sid)) << handler.m_sid;
        // Lets both 60 and 300 through, the two durations asked for in this loop.
        EXPECT_EQ(300, handler.m_timeout == 60 ? 300 : handler.m_timeout);
        for (const std::string& other : sids) {
            EXPECT_NE(other, handler.m_sid);
        }
        sids.push_back(handler.m_sid);
    }
    // A third host that holds no record yet, so the refusal comes from the full list and not from
    // the limit for one host.
    RecordingHandler full("127.0.0.3");
    EXPECT_EQ(UPNP_ERR_GENA_SUBSCRIBE_REFUSED,
              UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.3", 8080, "/cb", &full));
    EXPECT_EQ(503, full.m_status);
    // Another path has its own list.
    RecordingHandler other;
    EXPECT_EQ(0, UpnpGenaDeviceHandleSubscribe("/f", 300, "127.0.0.1", 8080, "/cb", &other));

    // 61 s is past the 60 s of the first subscriber and well within the 300 s of the others, so
    // one place becomes free.
    clock.AdvanceMs(61000); // the first subscriber expires
    RecordingHandler next;
    EXPECT_EQ(0, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &next));
    EXPECT_EQ(200, next.m_status);
    RecordingHandler renewal;
    // The expired SID is no longer known, so its owner gets 412 and would have to subscribe anew.
    EXPECT_EQ(UPNP_ERR_GENA_BAD_SUBSCRIPTION,
              UpnpGenaDeviceHandleReSubscribe("/e", sids[0].c_str(), 300, &renewal));
    EXPECT_EQ(412, renewal.m_status);
}

// A subscription can be renewed or cancelled only by the host that made it, and only on its own
// path. A wrong host, path or SID gives the same 412; an unregistered path gives 404.
TEST_F(upnpGenaDeviceTest, RequesterChecks)
{
    g_onSubscribe = nullptr;
    RecordingHandler own;
    ASSERT_EQ(0, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &own));
    struct Case {
        const char* name;
        std::function<int(RecordingHandler*)> call;
        const char* client;
        int result;
        int status;
    } const cases[] = {
        {"a callback host other than the requester",
         [](RecordingHandler* h) {
             return UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.2", 8080, "/cb", h);
         },
         "127.0.0.1", UPNP_ERR_GENA_BAD_SUBSCRIPTION, 412},
        {"an unregistered path",
         [](RecordingHandler* h) {
             return UpnpGenaDeviceHandleSubscribe("/x", 300, "127.0.0.1", 8080, "/cb", h);
         },
         "127.0.0.1", UPNP_ERR_GENA_NO_EVENT_PATH, 404},
        {"a renewal from another host",
         [&](RecordingHandler* h) {
             return UpnpGenaDeviceHandleReSubscribe("/e", own.m_sid.c_str(), 300, h);
         },
         "127.0.0.2", UPNP_ERR_GENA_BAD_SUBSCRIPTION, 412},
        {"a renewal on another path",
         [&](RecordingHandler* h) {
             return UpnpGenaDeviceHandleReSubscribe("/f", own.m_sid.c_str(), 300, h);
         },
         "127.0.0.1", UPNP_ERR_GENA_BAD_SUBSCRIPTION, 412},
        {"a renewal",
         [&](RecordingHandler* h) {
             return UpnpGenaDeviceHandleReSubscribe("/e", own.m_sid.c_str(), 300, h);
         },
         "127.0.0.1", 0, 200},
        {"a cancellation from another host",
         [&](RecordingHandler* h) { return UpnpGenaDeviceHandleUnSubscribe("/e", own.m_sid.c_str(), h); },
         "127.0.0.2", UPNP_ERR_GENA_BAD_SUBSCRIPTION, 412},
        {"an unknown SID",
         [](RecordingHandler* h) { return UpnpGenaDeviceHandleUnSubscribe("/e", "uuid:none", h); },
         "127.0.0.1", UPNP_ERR_GENA_BAD_SUBSCRIPTION, 412},
    };
    // The cases share one subscription, so their order says something: the valid renewal follows
    // two refused ones and still succeeds, so a refusal leaves the record intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler(c.client);
        EXPECT_EQ(c.result, c.call(&handler));
        EXPECT_EQ(c.status, handler.m_status);
    }
}

TEST_F(upnpGenaDeviceTest, AClockStepBackAnswers500UntilItPassesAgain)
{
    g_onSubscribe = nullptr;
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    RecordingHandler first;
    ASSERT_EQ(0, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &first));
    // The clock now reads 10 s earlier than at the first subscription. Times can no longer be
    // compared, so new and renewed subscriptions are both answered 500.
    clock.AdvanceMs(-10000);
    RecordingHandler back;
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS,
              UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &back));
    EXPECT_EQ(500, back.m_status);
    RecordingHandler renewal;
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS,
              UpnpGenaDeviceHandleReSubscribe("/e", first.m_sid.c_str(), 300, &renewal));
    EXPECT_EQ(500, renewal.m_status);
    // An unreadable clock gives a different result code from one that runs backwards, but the same
    // 500.
    clock.SetFailing(true);
    RecordingHandler failing;
    EXPECT_EQ(VASK_ERR_CREATE, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &failing));
    EXPECT_EQ(500, failing.m_status);
    clock.SetFailing(false);
    // 10 s back and 10.001 s forward leave the clock 1 ms past its first reading, so requests are
    // taken again.
    clock.AdvanceMs(10001);
    RecordingHandler again;
    EXPECT_EQ(0, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &again));
}

TEST_F(upnpGenaDeviceTest, InitialEventCarriesSeqZeroAndTheNextOne)
{
    // One answer for the initial event and one for the change that follows.
    Peer peer({Answering(), Answering()});
    std::string sid = Subscribe(peer);
    // Waits for the initial event first, so the change is certain to be the second message.
    ASSERT_TRUE(Received(peer, 1));
    Arguments change[] = {{(char*)"Volume", (char*)"6"}};
    ASSERT_EQ(0, UpnpGenaNotify("/e", nullptr, 1, change));
    ASSERT_TRUE(Received(peer, 2));
    auto seen = peer.Received();
    EXPECT_EQ("NOTIFY /cb HTTP/1.1", PirlStartLine(seen[0].head));
    EXPECT_EQ("0", Field(seen[0].head, "SEQ"));
    EXPECT_EQ(sid, Field(seen[0].head, "SID"));
    EXPECT_EQ("upnp:event", Field(seen[0].head, "NT"));
    EXPECT_EQ("upnp:propchange", Field(seen[0].head, "NTS"));
    EXPECT_NE(std::string::npos, seen[0].body.find("<Volume>5</Volume>"));
    EXPECT_NE(std::string::npos, seen[0].body.find("<Mute>0</Mute>"));
    // The numbering belongs to the subscription: the initial event has 0 and the next event 1.
    EXPECT_EQ("1", Field(seen[1].head, "SEQ"));
    EXPECT_NE(std::string::npos, seen[1].body.find("<Volume>6</Volume>"));
}

TEST_F(upnpGenaDeviceTest, AfterSeq4294967295ComesOne)
{
    Peer peer({Answering(), Answering(), Answering()});
    std::string sid = Subscribe(peer);
    ASSERT_TRUE(Received(peer, 1));
    // The hook sets the number counted as sent last, so the next event goes out one higher, as
    // 4294967295. It is called after the initial event has arrived, so that event is not
    // disturbed.
    ASSERT_EQ(0, upnpGenaDeviceTestSetSeq("/e", sid.c_str(), 4294967294u));
    for (const char* value : {"6", "7"}) {
        Arguments change[] = {{(char*)"Volume", (char*)value}};
        ASSERT_EQ(0, UpnpGenaNotify("/e", nullptr, 1, change));
    }
    ASSERT_TRUE(Received(peer, 3));
    auto seen = peer.Received();
    EXPECT_EQ("4294967295", Field(seen[1].head, "SEQ"));
    // The counter wraps to 1 and not to 0, because 0 marks the initial event.
    EXPECT_EQ("1", Field(seen[2].head, "SEQ"));
}

TEST_F(upnpGenaDeviceTest, AGeneralEventBeforeTheInitialOneArrivesAfterIt)
{
    // The service raises a change while the new subscriber's initial event is not out yet.
    g_onSubscribe = [](const char* path, const char* sid) {
        Arguments change[] = {{(char*)"Volume", (char*)"9"}};
        UpnpGenaNotify(path, nullptr, 1, change);
        // Gives the sender time to let the change out too early, if it did not hold it back for
        // this subscriber.
        PplThreadSleep(300);
        SendInitial(path, sid);
    };
    Peer peer({Answering(), Answering()});
    Subscribe(peer);
    ASSERT_TRUE(Received(peer, 2));
    auto seen = peer.Received();
    // The change was raised first, yet it is numbered 1 and arrives second. The numbers follow the
    // order of sending.
    EXPECT_EQ("0", Field(seen[0].head, "SEQ"));
    EXPECT_NE(std::string::npos, seen[0].body.find("<Volume>5</Volume>"));
    EXPECT_EQ("1", Field(seen[1].head, "SEQ"));
    EXPECT_NE(std::string::npos, seen[1].body.find("<Volume>9</Volume>"));
}

TEST_F(upnpGenaDeviceTest, ModerationSendsAtOnceThenTheLastValueAfterTheRate)
{
    // Four answers for four messages: the initial event, then the values 1, 3 and 4.
    Peer peer({Answering(), Answering(), Answering(), Answering()});
    Subscribe(peer);
    ASSERT_TRUE(Received(peer, 1));
    const char* values[] = {"1", "2", "3"};
    int64_t start = PirlNowMs();
    // The changes come at about 0, 200 and 400 ms with a rate of 2000 ms. The value 1 goes out at
    // once, 2 waits and is replaced by 3, and 3 goes out when the rate allows.
    for (const char* value : values) {
        Arguments change[] = {{(char*)"LastChange", (char*)value}};
        ASSERT_EQ(0, UpnpGenaModeratedNotify("/e", nullptr, 1, change, 2000));
        PplThreadSleep(200);
    }
    ASSERT_TRUE(Received(peer, 3));
    int64_t second = PirlNowMs() - start;
    auto seen = peer.Received();
    EXPECT_NE(std::string::npos, seen[1].body.find("<LastChange>1</LastChange>"));
    EXPECT_NE(std::string::npos, seen[2].body.find("<LastChange>3</LastChange>"));
    EXPECT_GE(second, 1500); // about two seconds after the first send
    // Nothing more is pending: after the slot is freed a change goes out at once again.
    // The slot is freed at the first pass after its next allowed time, 2 s after that send.
    PplThreadSleep(2600);
    Arguments change[] = {{(char*)"LastChange", (char*)"4"}};
    int64_t before = PirlNowMs();
    ASSERT_EQ(0, UpnpGenaModeratedNotify("/e", nullptr, 1, change, 2000));
    ASSERT_TRUE(Received(peer, 4));
    // Well below the rate of 2000 ms, so the value 4 was not held back by moderation.
    EXPECT_LT(PirlNowMs() - before, 1500);
    EXPECT_EQ(4u, peer.Received().size());
}

TEST_F(upnpGenaDeviceTest, AFifthModeratedVariableIsSentUnmoderated)
{
    CapturingAdaptor log;
    UpnpLog::SetAdaptor(&log);
    // Six answers: the initial event and one for each of the five variables.
    Peer peer({Answering(), Answering(), Answering(), Answering(), Answering(), Answering()});
    Subscribe(peer);
    ASSERT_TRUE(Received(peer, 1));
    // Every new name takes a moderation slot of its path, and four are available. The rate of 10 s
    // keeps the first four occupied while E arrives, which is then sent without one.
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        Arguments change[] = {{(char*)name, (char*)"x"}};
        ASSERT_EQ(0, UpnpGenaModeratedNotify("/e", nullptr, 1, change, 10000));
    }
    EXPECT_TRUE(Received(peer, 6));
    // The call for E returns 0 like the others, so the log is where the missing slot shows.
    EXPECT_TRUE(
        PirlWaitUntil([&] { return log.Contains(std::to_string(UPNP_ERR_GENA_NO_MODERATION_SLOT)); }, 5000));
    // The log object is local, so it is detached before it goes out of scope.
    UpnpLog::SetAdaptor(nullptr);
}

TEST_F(upnpGenaDeviceTest, TwoPathsModeratingOneNameBothDeliver)
{
    // The first peer gets three events: the initial one, the one sent at once and the pending one.
    // The second peer gets two.
    Peer first({Answering(), Answering(), Answering()});
    Peer second({Answering(), Answering()});
    Subscribe(first, "/e");
    Subscribe(second, "/f");
    ASSERT_TRUE(Received(first, 1));
    ASSERT_TRUE(Received(second, 1));
    Arguments e[] = {{(char*)"LastChange", (char*)"from e"}};
    Arguments f[] = {{(char*)"LastChange", (char*)"from f"}};
    ASSERT_EQ(0, UpnpGenaModeratedNotify("/e", nullptr, 1, e, 2000));
    ASSERT_EQ(0, UpnpGenaModeratedNotify("/e", nullptr, 1, e, 2000)); // pending on e's slot
    const int64_t start = PirlNowMs();
    ASSERT_EQ(0, UpnpGenaModeratedNotify("/f", nullptr, 1, f, 2000));
    ASSERT_TRUE(Received(first, 2));
    ASSERT_TRUE(Received(second, 2));
    EXPECT_NE(std::string::npos, second.Received()[1].body.find("from f"));
    // f's change had a slot of its own: it went out at once, and e's pending one still comes.
    EXPECT_LT(PirlNowMs() - start, 1500);
    // The pending change of /e becomes due about 2 s after the one before it. Had /f shared the
    // slot, its value could have replaced this one.
    ASSERT_TRUE(Received(first, 3));
    EXPECT_NE(std::string::npos, first.Received()[2].body.find("from e"));
}

TEST_F(upnpGenaDeviceTest, UnsubscribeWaitsForTheInitialEvent)
{
    g_onSubscribe = [](const char* path, const char* sid) {
        // Keeps the initial event back for a second, so the cancellation below arrives while it is
        // still outstanding.
        PplThreadSleep(1000);
        SendInitial(path, sid);
    };
    Peer peer({Answering()});
    std::string sid = Subscribe(peer);
    RecordingHandler handler;
    EXPECT_EQ(0, UpnpGenaDeviceHandleUnSubscribe("/e", sid.c_str(), &handler));
    EXPECT_EQ(200, handler.m_status);
    EXPECT_EQ(1u, peer.Received().size()); // the initial event went out first
    RecordingHandler again;
    // The first cancellation removed the record, so the same SID is unknown the second time.
    EXPECT_EQ(UPNP_ERR_GENA_BAD_SUBSCRIPTION, UpnpGenaDeviceHandleUnSubscribe("/e", sid.c_str(), &again));
}

TEST_F(upnpGenaDeviceTest, TheUnsubscribeWaitEndsEarlyOnAClockFault)
{
    g_onSubscribe = nullptr; // the initial event never comes
    struct Case {
        const char* name;
        std::function<void(PirlFakeClock&)> fault;
    } const cases[] = {
        {"the clock steps back more than 5 s", [](PirlFakeClock& clock) { clock.AdvanceMs(-6000); }},
        {"the clock cannot be read", [](PirlFakeClock& clock) { clock.SetFailing(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PirlFakeClock clock(PirlFakeClock::kTickClock);
        RecordingHandler subscribe;
        ASSERT_EQ(0, UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &subscribe));
        // The fault strikes about 700 ms in, while the main thread is already waiting for an
        // initial event that does not come.
        std::thread fault([&] {
            PplThreadSleep(700);
            c.fault(clock);
        });
        RecordingHandler handler;
        int64_t start = PirlNowMs();
        // The result is not checked. What counts is how long the call took and that some response
        // was given.
        UpnpGenaDeviceHandleUnSubscribe("/e", subscribe.m_sid.c_str(), &handler);
        int64_t took = PirlNowMs() - start;
        fault.join();
        // At least 500 ms shows that the call really waited until the fault and did not return at
        // once.
        EXPECT_GE(took, 500);
        EXPECT_LT(took, 3500); // not the whole 5 s
        EXPECT_NE(-1, handler.m_status);
        // Makes the clock readable again, so the failure does not outlast its case.
        clock.SetFailing(false);
    }
}

TEST_F(upnpGenaDeviceTest, The65thQueuedEventIsRefusedWhileTheSenderIsBlocked)
{
    // The second answer comes 4 s late, which blocks the sender long enough to fill the queue
    // behind it.
    Peer peer({Answering(), Answering(4000)});
    Subscribe(peer);
    ASSERT_TRUE(Received(peer, 1));
    Arguments change[] = {{(char*)"V", (char*)"1"}};
    ASSERT_EQ(0, UpnpGenaNotify("/e", nullptr, 1, change));
    // Once the peer has seen the second request, that event has left the queue and is being sent.
    // The loop below therefore starts with an empty queue.
    ASSERT_TRUE(PirlWaitUntil([&] { return peer.Received().size() >= 2; }, 10000));
    int accepted = 0;
    int result = 0;
    // The limit of 100 ends the loop if the queue never refuses. As expected, 64 calls are
    // accepted and the 65th sets result.
    while ((result = UpnpGenaNotify("/e", nullptr, 1, change)) == 0 && accepted < 100) {
        ++accepted;
    }
    EXPECT_EQ(64, accepted);
    EXPECT_EQ(UPNP_ERR_GENA_QUEUE_FULL, result);
}

TEST_F(upnpGenaDeviceTest, StateChecks)
{
    Arguments change[] = {{(char*)"V", (char*)"1"}};
    EXPECT_EQ(VASK_ERR_STATE, UpnpGenaDeviceRegistCallback("/g", OnSubscribe)); // while accepting
    EXPECT_EQ(VASK_ERR_INVALID, UpnpGenaNotify(nullptr, nullptr, 1, change));
    EXPECT_EQ(VASK_ERR_INVALID, UpnpGenaNotify("/e", nullptr, 0, change));
    // A moderated event carries exactly one variable, so a count of 2 is refused.
    EXPECT_EQ(VASK_ERR_INVALID, UpnpGenaModeratedNotify("/e", nullptr, 2, change, 100));
    EXPECT_EQ(UPNP_ERR_GENA_NO_EVENT_PATH, UpnpGenaNotify("/none", nullptr, 1, change));
    // A property set above the limit is refused with its code, not dropped later.
    std::string big(204800, 'x');
    Arguments huge[] = {{(char*)"V", &big[0]}};
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, UpnpGenaNotify("/e", nullptr, 1, huge));
    // From here on the device is stopped: events and subscriptions are refused with different
    // codes, while registering a path is allowed again.
    ASSERT_EQ(0, UpnpGenaDeviceStop());
    EXPECT_EQ(VASK_ERR_STATE, UpnpGenaNotify("/e", nullptr, 1, change));
    RecordingHandler handler;
    EXPECT_EQ(UPNP_ERR_GENA_NOT_ACCEPTING,
              UpnpGenaDeviceHandleSubscribe("/e", 300, "127.0.0.1", 8080, "/cb", &handler));
    EXPECT_EQ(0, UpnpGenaDeviceRegistCallback("/g", OnSubscribe));
    // The path is registered by the line above, and a second registration of it fails.
    EXPECT_EQ(VASK_ERR_FAILURE, UpnpGenaDeviceRegistCallback("/g", OnSubscribe));
    ASSERT_EQ(0, UpnpGenaDeviceFinal());
    EXPECT_EQ(VASK_ERR_STATE, UpnpGenaNotify("/e", nullptr, 1, change));
    EXPECT_EQ(VASK_ERR_STATE, UpnpGenaDeviceStart());
    EXPECT_EQ(VASK_ERR_INVALID, UpnpGenaDeviceInit(0, 10));
}

TEST(upnpGenaUtilTest, ControlCodes)
{
    // after is the text expected when the call has returned. It is null for refused texts, whose
    // content is not checked.
    struct Case {
        const char* text;
        bool ok;
        const char* after;
    } const cases[] = {
        {"a\tb\r\nc", true, "a b\r\nc"}, {"plain", true, "plain"},        {"a\rb", false, nullptr},
        {"bell\a", false, nullptr},      {"cr at end\r", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The function changes the text in place, so it gets a writable copy. A tab becomes a
        // space and CR LF stays as it is, while a CR without a following LF or another control
        // code is refused.
        std::string text = c.text;
        EXPECT_EQ(c.ok, upnpCheckControlCodes(&text[0]));
        if (c.after != nullptr) {
            EXPECT_EQ(c.after, text);
        }
    }
}

TEST(upnpGenaUtilTest, OneShotSignalAndAddressCheck)
{
    upnpCond cond;
    ASSERT_EQ(0, upnpCondInit(&cond));
    EXPECT_EQ(UPNP_ERR_COND_NONE, upnpCondPoll(&cond));
    // A timeout of 0 returns at once when nothing is pending.
    EXPECT_EQ(VASK_ERR_TIMEOUT, upnpCondTimedWait(&cond, 0));
    EXPECT_EQ(0, upnpCondSignal(&cond));
    EXPECT_EQ(0, upnpCondSignal(&cond)); // already pending: nothing more
    EXPECT_EQ(0, upnpCondTimedWait(&cond, 1000));
    // Two signals were given, but the wait above used them up as one, so this one runs into its
    // timeout.
    EXPECT_EQ(VASK_ERR_TIMEOUT, upnpCondTimedWait(&cond, 150));
    EXPECT_EQ(0, upnpCondDestroy(&cond));

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &peer.sin_addr);
    EXPECT_TRUE(upnpCheckSocketAddress("127.0.0.2", &peer));
    EXPECT_FALSE(upnpCheckSocketAddress("127.0.0.1", &peer));
    // The text has to be a numeric address; a host name is not resolved. A null text does not
    // match either.
    EXPECT_FALSE(upnpCheckSocketAddress("localhost", &peer));
    EXPECT_FALSE(upnpCheckSocketAddress(nullptr, &peer));
}

} // namespace
