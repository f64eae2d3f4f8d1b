// The subscriber side of GENA on loopback: what Start accepts, the subscription table, the
// answers a device gives to SUBSCRIBE (from a scripted peer), cancellation, and the NOTIFY
// requests the callback server takes.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../http/UpnpServerTestSupport.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpStatus.h"

namespace
{

using Peer = PirlScriptedPeer;
using upnptest::RawExchange;
using upnptest::StatusOf;

// Keeps a copy of every event the control point delivers, so a test can compare them after the
// exchange. The mutex is there because Notify may run on a thread of the callback server while the
// test reads the list.
class RecordingObserver : public UpnpGenaEventObserver
{
  public:
    // Owns its strings, so a recorded event stays readable after Notify has returned, whatever
    // becomes of the buffers behind the event.
    struct Event {
        std::vector<std::pair<std::string, std::string>> variables;
        unsigned int seq;
    };
    void Notify(const UpnpGenaEvent* event) override
    {
        // The copy is built before the lock is taken, so the mutex covers just the push_back.
        Event copy;
        copy.seq = event->seq;
        for (uint32_t i = 0; i < event->count; ++i) {
            copy.variables.emplace_back(event->variables[i].name, event->variables[i].value);
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.push_back(copy);
    }
    // Returns a copy taken under the lock. The caller can walk it freely, but has to call again to
    // see later events.
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Builds a NOTIFY as a device would send it. The defaults make an acceptable event for /cb, so a
// test case changes one argument and leaves the rest valid. Text in extra goes in among the
// headers and has to end each of its lines with CRLF. Content-Length is computed from the body and
// therefore matches it.
std::string Notify(const std::string& sid, const std::string& body, const std::string& path = "/cb",
                   const std::string& seq = "0", const std::string& nts = "upnp:propchange",
                   const std::string& extra = "")
{
    return "NOTIFY " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n" +
           "NT: upnp:event\r\nNTS: " + nts + "\r\nSID: " + sid + "\r\nSEQ: " + seq + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Two variables: Volume with the value 5, and s:Mute, which is empty and has a prefix.
// NotifyRequests expects the prefix to stay in the delivered name and the empty value to arrive as
// an empty string.
const std::string kBody =
    "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
    "<e:property><Volume>5</Volume></e:property><e:property><s:Mute></s:Mute></e:property>"
    "</e:propertyset>";

// Builds a 200 answer to SUBSCRIBE. An empty timeout or sid leaves out the whole header line
// instead of sending an empty value, and server=false does the same for SERVER. That gives the
// missing-header cases.
std::string Granted(const std::string& timeout, const std::string& sid = "uuid:abc", bool server = true)
{
    return "HTTP/1.1 200 OK\r\n" + std::string(server ? "SERVER: Linux/6 UPnP/1.0 Test/1\r\n" : "") +
           (sid.empty() ? "" : "SID: " + sid + "\r\n") +
           (timeout.empty() ? "" : "TIMEOUT: " + timeout + "\r\n") + "Content-Length: 0\r\n\r\n";
}

class UpnpGenaControlPointTest : public ::testing::Test
{
  protected:
    // Each test gets its own port and a started control point, whose callback server listens on
    // 127.0.0.1.
    void SetUp() override
    {
        port_ = upnptest::NextPort();
        // The 20 is the capacity of the subscription table. TheTableStaysCompact fills exactly
        // that many slots, so the two numbers have to change together.
        ASSERT_EQ(0, cp_.Initialize(20));
        const UpnpAddress address[] = {{"127.0.0.1", port_}};
        ASSERT_EQ(0, cp_.Start(address, 1, nullptr));
    }
    // Points the subscription at the scripted peer and sets the callback path that Notify uses by
    // default. A failed ASSERT here leaves this helper but not the calling test, which goes on
    // with a half-prepared subscription.
    void Prepare(UpnpGenaSubscription* s, const Peer& peer)
    {
        ASSERT_EQ(0, s->SetEventSubURL(peer.Url("/event").c_str()));
        ASSERT_EQ(0, s->SetCallbackPath("/cb"));
    }
    // Plays the device's part: sends raw request text to the callback server and returns the raw
    // response.
    std::string Send(const std::string& request) { return RawExchange((unsigned short)port_, request); }

    int port_ = 0;
    UpnpGenaControlPoint cp_;
    RecordingObserver observer_;
};

TEST_F(UpnpGenaControlPointTest, TheDevicesAnswerToSubscribe)
{
    // The timeout is compared only when result is 0, so the failing cases carry a 0 that nobody
    // reads.
    struct Case {
        const char* name;
        std::string response;
        int result;
        int timeout;
    } const cases[] = {
        {"a number", Granted("Second-1800"), 0, 1800},
        {"infinite", Granted("Second-infinite"), 0, -1},
        {"4294967295 as -1", Granted("Second-4294967295"), 0, -1},
        {"infinite in another case", Granted("Second-INFINITE"), VASK_ERR_FAILURE, 0},
        {"zero", Granted("Second-0"), VASK_ERR_FAILURE, 0},
        {"nothing after Second-", Granted("Second-"), VASK_ERR_FAILURE, 0},
        {"above the signed range", Granted("Second-2147483648"), VASK_ERR_FAILURE, 0},
        {"no TIMEOUT", Granted(""), VASK_ERR_FAILURE, 0},
        {"no SERVER", Granted("Second-1800", "uuid:abc", false), VASK_ERR_FAILURE, 0},
        {"a SID without uuid:", Granted("Second-1800", "abc"), VASK_ERR_FAILURE, 0},
        {"no SID", Granted("Second-1800", ""), VASK_ERR_FAILURE, 0},
        {"status 412", "HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\n\r\n", VASK_ERR_FAILURE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same answer is scripted twice, once for the SUBSCRIBE and once for the renewal. A
        // failing case uses the first and leaves the second.
        Peer peer({{Peer::ReadHead(), Peer::Send(c.response)}, {Peer::ReadHead(), Peer::Send(c.response)}});
        UpnpGenaSubscription s(&observer_);
        Prepare(&s, peer);
        UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
        EXPECT_EQ(c.result, subscribe.Execute(&cp_, &s));
        if (c.result == 0) {
            // Second-1800 is read as 1800, while both infinite and 4294967295 become -1.
            // 2147483648 is one more than a signed 32-bit number can hold, so it is refused
            // instead of wrapping to a negative value.
            EXPECT_EQ(c.timeout, s.GetTimeout());
            EXPECT_STREQ("uuid:abc", s.GetSID());
            // The look-up gives back the address of s itself: the table refers to the caller's
            // object and does not hold a copy.
            EXPECT_EQ(&s, cp_.GetSubscription("uuid:abc"));
            // A renewal meets the same answer.
            UpnpGenaRequest renew(UpnpGenaRequest::REQUEST_RENEW);
            EXPECT_EQ(0, renew.Execute(&cp_, &s));
            // s ends with this pass of the loop while cp_ lives on, so it has to leave the table
            // first.
            EXPECT_EQ(0, cp_.RemoveSubscription(&s));
        } else {
            EXPECT_EQ(VASK_ERR_INVALID, cp_.RemoveSubscription(&s)); // taken out again
        }
    }
}

// A renewal meets the same bad TIMEOUT values as a first SUBSCRIBE, but fails with a code of its
// own, and the subscription is dropped from the table.
TEST_F(UpnpGenaControlPointTest, AFailingRenewalGives4515)
{
    for (const std::string& timeout :
         {std::string("Second-INFINITE"), std::string("Second-0"), std::string("")}) {
        SCOPED_TRACE(timeout);
        Peer peer({{Peer::ReadHead(), Peer::Send(Granted(timeout))}});
        UpnpGenaSubscription s(&observer_);
        Prepare(&s, peer);
        // The subscription is entered by hand, with no SUBSCRIBE exchange, so the peer's single
        // answer goes to the renewal. The SID equals the one in the answer, which leaves TIMEOUT
        // as the one thing wrong with it.
        ASSERT_EQ(0, s.SetSID("uuid:abc"));
        ASSERT_EQ(0, cp_.AddSubscription(&s));
        UpnpGenaRequest renew(UpnpGenaRequest::REQUEST_RENEW);
        EXPECT_EQ(UPNP_ERR_GENA_RENEW_FAILED, renew.Execute(&cp_, &s));
        // The failed renewal has already taken s out, so no RemoveSubscription is needed before s
        // goes out of scope.
        EXPECT_EQ(nullptr, cp_.GetSubscription("uuid:abc"));
    }
}

TEST_F(UpnpGenaControlPointTest, WhatASubscribeCarries)
{
    Peer peer({{Peer::ReadHead(), Peer::Send(Granted("Second-infinite"))}});
    UpnpGenaSubscription s(&observer_);
    Prepare(&s, peer);
    // -1 stands for an infinite duration and has to appear on the wire as Second-infinite.
    ASSERT_EQ(0, s.SetTimeout(-1));
    ASSERT_EQ(0, cp_.SetXAvClientInfo("av=1.0; cn=\"Maker\"; mn=\"M\"; mv=\"1\";"));
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribe.Execute(&cp_, &s));
    // Replaced while the request keeps its own copy.
    ASSERT_EQ(0, cp_.SetXAvClientInfo("av=2.0;"));
    // Waits for the script to finish, so that the recorded head is complete before it is read.
    ASSERT_TRUE(peer.WaitDone());
    const std::string head = peer.Received()[0].head;
    EXPECT_EQ("SUBSCRIBE /event HTTP/1.1", PirlStartLine(head));
    auto lines = PirlHeadLines(head);
    // Compares whole lines, so the spelling of the header name, its case and the single space
    // after the colon all count.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("TIMEOUT: Second-infinite"));
    EXPECT_TRUE(has("NT: upnp:event"));
    // The callback URL is put together from three sources: the local address that reaches the
    // device, the port Start was given for that address, and the path from SetCallbackPath.
    EXPECT_TRUE(has("CALLBACK: <http://127.0.0.1:" + std::to_string(port_) + "/cb>"));
    EXPECT_TRUE(has("X-AV-Client-Info: av=1.0; cn=\"Maker\"; mn=\"M\"; mv=\"1\";"));
    EXPECT_EQ(0, cp_.RemoveSubscription(&s));
}

// Checks the limits of the setters one after another on a single object, so a later line can
// depend on what an earlier one left behind.
TEST_F(UpnpGenaControlPointTest, SubscriptionValues)
{
    UpnpGenaSubscription s(&observer_);
    EXPECT_EQ(300, s.GetTimeout());
    EXPECT_EQ(VASK_ERR_INVALID, s.SetCallbackPath(("/" + std::string(228, 'p')).c_str())); // 229 characters
    // One slash and 227 letters make 228 characters, one fewer than the length refused above. The
    // two lines together pin the limit.
    EXPECT_EQ(0, s.SetCallbackPath(("/" + std::string(227, 'p')).c_str()));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetEventSubURL("ftp://a/b"));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetEventSubURL("http:/"));
    // The scheme is matched without regard to case, unlike the uuid: prefix of a SID below.
    EXPECT_EQ(0, s.SetEventSubURL("HTTP://a/b"));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetTimeout(0));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetTimeout(-2));
    // -1 is let through as the infinite value, although 0 and -2 are refused.
    EXPECT_EQ(0, s.SetTimeout(-1));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetSID("UUID:x"));
    EXPECT_EQ(VASK_ERR_INVALID, s.SetSID("uuid"));
    // The prefix alone is enough; nothing has to follow the colon.
    EXPECT_EQ(0, s.SetSID("uuid:"));
    // A null SID is accepted but changes nothing: the next line still reads the value set before.
    EXPECT_EQ(0, s.SetSID(nullptr));
    EXPECT_STREQ("uuid:", s.GetSID());
}

// Cancel before Execute marks the request, so Execute gives up without opening a connection. The
// peer's single answer is therefore still there for the second request.
TEST_F(UpnpGenaControlPointTest, CancelBeforeAndAfterExecute)
{
    Peer peer({{Peer::ReadHead(), Peer::Send(Granted("Second-300"))}});
    UpnpGenaSubscription s(&observer_);
    Prepare(&s, peer);
    UpnpGenaRequest early(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    EXPECT_EQ(0, early.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, early.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, early.Execute(&cp_, &s));
    EXPECT_EQ(0, peer.Accepted()); // no traffic
    EXPECT_EQ(nullptr, cp_.GetSubscription("uuid:abc"));

    UpnpGenaRequest late(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, late.Execute(&cp_, &s));
    // The exchange is over, so there is nothing left to cancel, and the call says so with
    // VASK_ERR_FAILURE instead of VASK_ERR_CANCELLED.
    EXPECT_EQ(VASK_ERR_FAILURE, late.Cancel());
    EXPECT_EQ(VASK_ERR_STATE, late.Execute(&cp_, &s)); // a request runs once
}

TEST_F(UpnpGenaControlPointTest, CancelAbortsAnExchangeInFlight)
{
    PirlLatch arrived;
    // The latch opens once the SUBSCRIBE head has been read. After that the peer stays silent for
    // up to 10 s, so Execute is waiting for a response when Cancel arrives.
    Peer peer({{Peer::ReadHead(), Peer::Call([&] { arrived.Open(); }), Peer::HoldUntilClosed(10000)}});
    UpnpGenaSubscription s(&observer_);
    Prepare(&s, peer);
    UpnpGenaRequest request(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    std::thread canceller([&] {
        // The wait is bounded, so the thread ends and join returns even if the request never
        // reaches the peer.
        if (arrived.Wait(10000)) {
            request.Cancel();
        }
    });
    const int64_t start = PirlNowMs();
    EXPECT_EQ(VASK_ERR_CANCELLED, request.Execute(&cp_, &s));
    // The peer would hold the connection for 10 s. Returning within 4.5 s shows that Cancel ended
    // the wait.
    EXPECT_LT(PirlNowMs() - start, 4500);
    canceller.join();
}

TEST_F(UpnpGenaControlPointTest, TheTableStaysCompact)
{
    // The table refers to the objects themselves, so each one is allocated separately and keeps
    // its address while the vector grows.
    std::vector<std::unique_ptr<UpnpGenaSubscription>> all;
    // Fills every slot the fixture asked for, with the SIDs uuid:0 to uuid:19.
    for (int i = 0; i < 20; ++i) {
        all.emplace_back(new UpnpGenaSubscription(&observer_));
        ASSERT_EQ(0, all.back()->SetSID(("uuid:" + std::to_string(i)).c_str()));
        ASSERT_EQ(0, cp_.AddSubscription(all.back().get()));
    }
    UpnpGenaSubscription extra(&observer_);
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, cp_.AddSubscription(&extra));
    // The table is full here, yet a duplicate and a null still give VASK_ERR_INVALID: those checks
    // win over the capacity check.
    EXPECT_EQ(VASK_ERR_INVALID, cp_.AddSubscription(all[3].get()));
    EXPECT_EQ(VASK_ERR_INVALID, cp_.AddSubscription(nullptr));
    // The look-up stops at the first empty slot: the rest must have moved down.
    ASSERT_EQ(0, cp_.RemoveSubscription(all[0].get()));
    EXPECT_EQ(all[1].get(), cp_.GetSubscription("uuid:1"));
    // Taking out the first of 20 entries moves the last one from index 19 to 18. With a hole left
    // at index 0, the look-up would stop there and find neither uuid:1 nor uuid:19.
    EXPECT_EQ(all[19].get(), cp_.GetSubscription("uuid:19"));
    EXPECT_EQ(nullptr, cp_.GetSubscription("uuid:0"));
    // The look-up compares SIDs with regard to case.
    EXPECT_EQ(nullptr, cp_.GetSubscription("UUID:1"));
    EXPECT_EQ(VASK_ERR_INVALID, cp_.RemoveSubscription(all[0].get()));
    // The slot freed by uuid:0 is usable again, for the very object that was refused before.
    EXPECT_EQ(0, cp_.AddSubscription(&extra));
    // Starts at 1, because all[0] has already been taken out.
    for (int i = 1; i < 20; ++i) {
        ASSERT_EQ(0, cp_.RemoveSubscription(all[i].get()));
    }
    EXPECT_EQ(0, cp_.RemoveSubscription(&extra));
    EXPECT_EQ(VASK_ERR_INVALID, cp_.RemoveSubscription(&extra));
}

// Sends a series of requests to the callback server and checks for each one both the HTTP status
// and whether the observer was told.
TEST_F(UpnpGenaControlPointTest, NotifyRequests)
{
    UpnpGenaSubscription s(&observer_);
    ASSERT_EQ(0, s.SetCallbackPath("/cb"));
    ASSERT_EQ(0, s.SetSID("uuid:known"));
    ASSERT_EQ(0, cp_.AddSubscription(&s));
    std::string big;
    // Each property holds one variable, so the finished body carries 33 of them.
    for (int i = 0; i < 33; ++i) {
        big += "<e:property><v>x</v></e:property>";
    }
    big = "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">" + big +
          "</e:propertyset>";
    // The same kind of event written with a default namespace instead of the e: prefix. It gets a
    // 200, but the observer hears nothing.
    const std::string defaultNs =
        "<?xml version=\"1.0\"?><propertyset xmlns=\"urn:schemas-upnp-org:event-1-0\"><property><A>1</A>"
        "</property></propertyset>";
    // status and delivered are separate because a 200 does not prove delivery: the last two cases
    // are answered 200 and still reach no observer. The SEQ 4294967296 is 2 to the power of 32,
    // one more than an unsigned 32-bit number can hold.
    struct Case {
        const char* name;
        std::string request;
        int status;
        bool delivered;
    } const cases[] = {
        {"an event", Notify("uuid:known", kBody, "/cb", "7"), 200, true},
        {"a known SID on another path", Notify("uuid:known", kBody, "/other"), 404, false},
        {"an unknown SID", Notify("uuid:unknown", kBody), 412, false},
        {"a SEQ that is not a number", Notify("uuid:known", kBody, "/cb", "x"), 400, false},
        {"a SEQ above 32 bits", Notify("uuid:known", kBody, "/cb", "4294967296"), 400, false},
        {"an NTS in another case", Notify("uuid:known", kBody, "/cb", "0", "upnp:PropChange"), 412, false},
        {"a SID without uuid:", Notify("known", kBody), 412, false},
        {"a bad Content-Length",
         "NOTIFY /cb HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml\r\nNT: upnp:event\r\nNTS: "
         "upnp:propchange\r\n"
         "SID: uuid:known\r\nSEQ: 0\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n12345",
         400, false},
        {"no NT",
         "NOTIFY /cb HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml\r\nNTS: upnp:propchange\r\nSID: "
         "uuid:known\r\n"
         "SEQ: 0\r\nContent-Length: 0\r\n\r\n",
         400, false},
        {"a refused Content-Type",
         "NOTIFY /cb HTTP/1.1\r\nHost: h\r\nContent-Type: text/html\r\nNT: upnp:event\r\nNTS: "
         "upnp:propchange\r\n"
         "SID: uuid:known\r\nSEQ: 0\r\nContent-Length: 0\r\n\r\n",
         415, false},
        {"33 variables, answered all the same", Notify("uuid:known", big), 200, false},
        {"a default-namespace property set, answered all the same", Notify("uuid:known", defaultNs), 200,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so the check below measures what this one request added.
        size_t before = observer_.Events().size();
        std::string response = Send(c.request);
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_EQ("close", upnptest::FieldOf(response, "Connection"));
        // Read straight after the response with no waiting, so it relies on the observer having
        // been called before the answer is sent.
        EXPECT_EQ(before + (c.delivered ? 1 : 0), observer_.Events().size());
    }
    auto events = observer_.Events();
    // Just the first case delivers, so the one recorded event has to be the one sent with SEQ 7.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(7u, events[0].seq);
    // The variables are expected in document order.
    std::vector<std::pair<std::string, std::string>> expected = {{"Volume", "5"}, {"s:Mute", ""}};
    EXPECT_EQ(expected, events[0].variables);
    EXPECT_EQ(0, cp_.RemoveSubscription(&s));
}

// A device may send the first event before its answer to SUBSCRIBE has arrived. The control point
// does not know the SID yet, but has to hold the NOTIFY until the exchange ends instead of
// answering 412 as for an unknown SID.
TEST_F(UpnpGenaControlPointTest, AnInitialNotifyBeforeTheSubscribeResponseIsDelivered)
{
    // Declared before the peer, because its script uses both by reference and they have to outlive
    // it.
    std::thread early;
    std::string answer;
    Peer peer({{Peer::ReadHead(), Peer::Call([&] {
                    early = std::thread([&] { answer = Send(Notify("uuid:early", kBody)); });
                    PplThreadSleep(300); // the NOTIFY is waiting at the control point now
                }),
                Peer::Send(Granted("Second-300", "uuid:early"))}});
    UpnpGenaSubscription s(&observer_);
    Prepare(&s, peer);
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    EXPECT_EQ(0, subscribe.Execute(&cp_, &s));
    // The script assigns the thread object, so it has to be finished before join is called on it.
    ASSERT_TRUE(peer.WaitDone());
    early.join();
    // The other thread writes answer, so it may be read only after the join.
    EXPECT_EQ(200, StatusOf(answer));
    EXPECT_EQ(1u, observer_.Events().size());
    EXPECT_EQ(0, cp_.RemoveSubscription(&s));
}

// The CALLBACK header needs the port that belongs to the local end of the connection. With no
// entry for that address the request has to fail before anything is sent.
TEST_F(UpnpGenaControlPointTest, APortLookupMissMakesTheSubscribeFail)
{
    // The control point listens on 127.0.0.2 only: a connection from 127.0.0.1 has no port.
    UpnpGenaControlPoint other;
    ASSERT_EQ(0, other.Initialize(2));
    const UpnpAddress address[] = {{"127.0.0.2", upnptest::NextPort()}};
    ASSERT_EQ(0, other.Start(address, 1, nullptr));
    Peer peer({{Peer::ReadHead(), Peer::Send(Granted("Second-300"))}});
    UpnpGenaSubscription s(&observer_);
    Prepare(&s, peer);
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    EXPECT_EQ(VASK_ERR_FAILURE, subscribe.Execute(&other, &s));
    // Two outcomes are fine: the peer recorded no exchange at all, or one whose head is empty
    // because the connection was opened and closed without data.
    EXPECT_TRUE(peer.Received().empty() || peer.Received()[0].head.empty()); // nothing was sent
    EXPECT_EQ(0, other.Finalize());
}

// Port 80 is accepted as an exception; otherwise the cases place the lower limit between 1023 and
// 1024 and the upper one between 65535 and 65536. One bad entry or a repeated address refuses the
// whole list.
TEST(UpnpGenaControlPointStartTest, StartChecksTheAddresses)
{
    struct Case {
        const char* name;
        std::vector<UpnpAddress> addresses;
        int result;
    } const cases[] = {
        {"port 80", {{"127.0.0.1", 80}}, 0},
        {"ports 1024 and 65535", {{"127.0.0.1", 1024}, {"127.0.0.2", 65535}}, 0},
        {"port 443", {{"127.0.0.1", 443}}, VASK_ERR_INVALID},
        {"port 1023", {{"127.0.0.1", 1023}}, VASK_ERR_INVALID},
        {"port 65536", {{"127.0.0.1", 65536}}, VASK_ERR_INVALID},
        {"no address text", {{nullptr, 8080}}, VASK_ERR_INVALID},
        {"the same address twice", {{"127.0.0.1", 8080}, {"127.0.0.1", 8081}}, VASK_ERR_INVALID},
        {"no addresses", {}, VASK_ERR_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, since a started control point would refuse the next Start
        // because of its state.
        UpnpGenaControlPoint cp;
        ASSERT_EQ(0, cp.Initialize(1));
        // data() of an empty vector need not be null, so null is passed explicitly.
        EXPECT_EQ(c.result, cp.Start(c.addresses.empty() ? nullptr : c.addresses.data(),
                                     static_cast<unsigned int>(c.addresses.size()), nullptr));
        // Stop doubles as a state check: it succeeds only if Start did, so a refused Start must
        // leave the control point stopped.
        EXPECT_EQ(c.result == 0 ? 0 : VASK_ERR_STATE, cp.Stop());
    }
}

TEST(UpnpGenaControlPointStartTest, StatesAndPortLookup)
{
    UpnpGenaControlPoint cp;
    const int port = upnptest::NextPort();
    // The ports differ by 1000, so a look-up that picked the wrong entry would show.
    const UpnpAddress addresses[] = {{"127.0.0.1", port}, {"127.0.0.2", port + 1000}};
    EXPECT_EQ(VASK_ERR_STATE, cp.Start(addresses, 2, nullptr)); // not initialised
    // The refused call leaves the object uninitialised, which is why the next Initialize still
    // succeeds.
    EXPECT_EQ(VASK_ERR_INVALID, cp.Initialize(0));
    ASSERT_EQ(0, cp.Initialize(2));
    EXPECT_EQ(VASK_ERR_STATE, cp.Initialize(2));
    sockaddr_in first{};
    first.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &first.sin_addr);
    // Initialised but not started: there is no address list to search yet, and -1 means no port.
    EXPECT_EQ(-1, cp.GetPortNumber(&first));
    UpnpGenaSubscription s(nullptr);
    EXPECT_EQ(VASK_ERR_STATE, cp.AddSubscription(&s)); // not started
    ASSERT_EQ(0, cp.Start(addresses, 2, nullptr));
    EXPECT_EQ(VASK_ERR_STATE, cp.Start(addresses, 2, nullptr));
    // Copies the family and replaces just the address. The port field stays 0 in all three, so the
    // look-up has to go by address alone.
    sockaddr_in second = first;
    inet_pton(AF_INET, "127.0.0.2", &second.sin_addr);
    sockaddr_in other = first;
    inet_pton(AF_INET, "127.0.0.3", &other.sin_addr);
    EXPECT_EQ(port, cp.GetPortNumber(&first));
    EXPECT_EQ(port + 1000, cp.GetPortNumber(&second));
    EXPECT_EQ(-1, cp.GetPortNumber(&other));
    EXPECT_EQ(-1, cp.GetPortNumber(nullptr));
    EXPECT_EQ(0, cp.Finalize()); // stops first
    EXPECT_EQ(-1, cp.GetPortNumber(&first));
    EXPECT_EQ(VASK_ERR_STATE, cp.Stop());
    EXPECT_EQ(VASK_ERR_STATE, cp.Finalize());
}

} // namespace
