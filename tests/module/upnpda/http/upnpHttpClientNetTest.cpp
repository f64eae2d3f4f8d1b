// The UPnP HTTP client against a scripted peer on loopback: header orders of every request
// kind, the early answer to a SOAP head, interim heads, the total deadline, cancellation,
// bounded bodies, malformed responses, refused header values, and the CALLBACK of a
// subscription built from the connection's own local address.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PplTestHooks.h"
#include "UpnpAddress.h"
#include "UpnpGenaControlPoint.h"
#include "VaskStatus.h"
#include "upnpHttpClient.h"

namespace
{

using Peer = PirlScriptedPeer;

// The zero Content-Length makes this a complete answer without a body, so a client need not wait
// for the connection to close to find its end. The same text also serves as the premature 200 in
// EarlyAnswerToTheSoapHead.
const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// Request and answer: read the head and its body, answer with reply.
Peer::Script answer(const std::string& reply)
{
    // The body is read before the reply goes out, so a client that has its answer has also had its
    // whole request recorded.
    return {Peer::ReadHead(), Peer::ReadBody(), Peer::Send(reply)};
}

// Takes ownership of text, which the client hands back as a new[] buffer: the content is copied,
// the buffer freed, and the caller must not use the pointer again. A null pointer becomes
// "<null>", which keeps "no body handed back" apart from an empty body. In ResponsesOfGet the 204
// row expects "" and the status 600 row "<null>".
std::string body(char* text)
{
    std::string s = text != nullptr ? text : "<null>";
    delete[] text;
    return s;
}

// The header lines, with the Date value replaced by "*" (it changes every second).
std::vector<std::string> headerLines(const std::string& head)
{
    std::vector<std::string> lines = PirlHeadLines(head);
    for (std::string& line : lines) {
        // "Date: " has 6 characters and the fixed-length HTTP date has 29. Only the length of the
        // value is checked; a date of another length stays in the line and makes the comparison
        // with "Date: *" fail.
        if (line.compare(0, 6, "Date: ") == 0 && line.size() == 6 + 29) {
            line = "Date: *";
        }
    }
    return lines;
}

class upnpHttpClientNetTest : public ::testing::Test
{
  protected:
    // SubscribeCallbackFollowsTheLocalAddress adds an address to the loopback device, which must
    // not touch the network set-up of the machine that runs the tests.
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
};

TEST_F(upnpHttpClientNetTest, HeaderOrderOfEveryRequestKind)
{
    // The three values hold quotes, blanks and semicolons on purpose: the expected lines contain
    // them unchanged, so the client may neither escape nor trim them.
    const std::string pui = "pa=\"Living room\";";
    const std::string clientValue = "av=5.0; cn=\"Maker\"; mn=\"Player\"; mv=\"1.0\";";
    const std::string server = "av=5.0; cn=\"Maker\"; mn=\"Server\"; mv=\"2.0\";";
    // A row passes only when the header lines match as a whole vector. A missing, additional or
    // reordered line fails it just as a wrong value does.
    struct Case {
        const char* name;
        bool xav;
        // Runs the request against port; returns its result.
        std::function<int(upnpHttpClient&, int port)> run;
        std::string startLine;
        std::vector<std::string> lines; // "%PORT%" stands for the peer's port
        std::string body;
    };
    // These are 16 bytes, the number in the Content-Length lines of the POST, M-POST and NOTIFY
    // rows. A change to this text has to be made there too.
    const std::string xml = "<e:propertyset/>";
    const Case cases[] = {
        {"GET",
         true,
         [](upnpHttpClient& c, int port) {
             char* text = nullptr;
             // An answer with an empty body still hands back a buffer, so the text is freed here
             // although nothing reads it.
             int r = c.Get(("http://127.0.0.1:" + std::to_string(port) + "/d.xml").c_str(), &text, 100);
             delete[] text;
             return r;
         },
         "GET /d.xml HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0", "X-AV-Physical-Unit-Info: " + pui,
          "X-AV-Client-Info: " + clientValue, "X-AV-Server-Info: " + server},
         ""},
        {"GET without X-AV values",
         false,
         [](upnpHttpClient& c, int port) {
             char* text = nullptr;
             // The URL ends after the port. The client has to supply the path itself, and the
             // start line becomes "GET / HTTP/1.1".
             int r = c.Get(("http://127.0.0.1:" + std::to_string(port)).c_str(), &text, 100);
             delete[] text;
             return r;
         },
         "GET / HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0"},
         ""},
        {"POST",
         true,
         [&xml](upnpHttpClient& c, int port) {
             // Post returns once it has the status and leaves the connection open for
             // ReceiveResponseBody, so a caller that wants no body must close it. All three X-AV
             // values are set for this row, yet the expected head has neither the server value nor
             // a Date line.
             int r = c.Post(upnpHttpClient::POST, "127.0.0.1", port, "/ctl", "urn:x:service:S:1", "Act",
                            xml.data(), static_cast<int>(xml.size()));
             c.CloseConnection();
             return r;
         },
         "POST /ctl HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "User-Agent: UPnP/1.0 DLNADOC/1.50", "Content-Length: 16",
          "Content-Type: text/xml; charset=\"utf-8\"", "SOAPACTION: \"urn:x:service:S:1#Act\"",
          "X-AV-Physical-Unit-Info: " + pui, "X-AV-Client-Info: " + clientValue},
         xml},
        {"M-POST",
         true,
         [&xml](upnpHttpClient& c, int port) {
             // With M-POST the MAN line declares the prefix 01, and the action header carries that
             // prefix as "01-SOAPACTION". The two lines have to agree, as the PostAndMPost test of
             // the server shows from the other side.
             int r = c.Post(upnpHttpClient::M_POST, "127.0.0.1", port, "/ctl", "urn:x:service:S:1", "Act",
                            xml.data(), static_cast<int>(xml.size()));
             c.CloseConnection();
             return r;
         },
         "M-POST /ctl HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "User-Agent: UPnP/1.0 DLNADOC/1.50", "Content-Length: 16",
          "Content-Type: text/xml; charset=\"utf-8\"",
          "MAN: \"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01",
          "01-SOAPACTION: \"urn:x:service:S:1#Act\"", "X-AV-Physical-Unit-Info: " + pui,
          "X-AV-Client-Info: " + clientValue},
         xml},
        {"renewal",
         false,
         [](upnpHttpClient& c, int port) {
             VaskHttpResponse* response = nullptr;
             // A SID without a callback path and control point makes this a renewal, so neither
             // CALLBACK nor NT may appear in the head.
             return c.Subscribe(("http://127.0.0.1:" + std::to_string(port) + "/ev").c_str(), nullptr,
                                "uuid:abc", 1800, nullptr, &response);
         },
         "SUBSCRIBE /ev HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0", "SID: uuid:abc",
          "TIMEOUT: Second-1800"},
         ""},
        {"renewal without end",
         false,
         [](upnpHttpClient& c, int port) {
             VaskHttpResponse* response = nullptr;
             // For the client -1 asks for a subscription without end and is sent as
             // "Second-infinite". ParseTimeoutHeader uses other numbers: it returns -2 for
             // infinite and -1 for a refused value.
             return c.Subscribe(("http://127.0.0.1:" + std::to_string(port) + "/ev").c_str(), nullptr,
                                "uuid:abc", -1, nullptr, &response);
         },
         "SUBSCRIBE /ev HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0", "SID: uuid:abc",
          "TIMEOUT: Second-infinite"},
         ""},
        {"UNSUBSCRIBE",
         true,
         [](upnpHttpClient& c, int port) {
             VaskHttpResponse* response = nullptr;
             // The X-AV lines come before the SID line here, and the server value is sent too,
             // unlike in a SOAP request.
             return c.UnSubscribe(("http://127.0.0.1:" + std::to_string(port) + "/ev").c_str(), "uuid:abc",
                                  &response);
         },
         "UNSUBSCRIBE /ev HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0", "X-AV-Physical-Unit-Info: " + pui,
          "X-AV-Client-Info: " + clientValue, "X-AV-Server-Info: " + server, "SID: uuid:abc"},
         ""},
        {"NOTIFY",
         false,
         [&xml](upnpHttpClient& c, int port) {
             VaskHttpResponse* response = nullptr;
             // The body is passed as a plain string without a length, so the client has to work
             // out the 16 of Content-Length itself. The event key 7 appears as "SEQ: 7".
             return c.Notify("127.0.0.1", port, "/cb/1", "uuid:abc", 7, xml.c_str(), &response);
         },
         "NOTIFY /cb/1 HTTP/1.1",
         {"Host: 127.0.0.1:%PORT%", "Date: *", "User-Agent: UPnP/1.0",
          "Content-Type: text/xml; charset=\"utf-8\"", "Content-Length: 16", "NT: upnp:event",
          "NTS: upnp:propchange", "SID: uuid:abc", "SEQ: 7"},
         xml},
    };
    // Each row gets its own client, so X-AV values set for one row cannot show up in the head of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer({answer(kOk)});
        upnpHttpClient client;
        ASSERT_TRUE(client.IsMemoryAllocated());
        if (c.xav) {
            client.SetXAvPhysicalUnitInfo(pui.c_str());
            client.SetXAvClientInfo(clientValue.c_str());
            client.SetXAvServerInfo(server.c_str());
        }
        EXPECT_EQ(0, c.run(client, peer.Port()));
        // The record is read only after the peer has finished its script, so head and body are
        // complete.
        ASSERT_TRUE(peer.WaitDone());
        std::vector<Peer::Seen> seen = peer.Received();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.startLine, PirlStartLine(seen[0].head));
        std::vector<std::string> expected;
        // The line is copied because the table is const, and the port is known only now that this
        // row's peer exists. With port 40123 a line ending in ":%PORT%" ends in ":40123"; lines
        // without the mark pass through unchanged.
        for (std::string line : c.lines) {
            size_t at = line.find("%PORT%");
            if (at != std::string::npos) {
                line.replace(at, 6, std::to_string(peer.Port()));
            }
            expected.push_back(line);
        }
        EXPECT_EQ(expected, headerLines(seen[0].head));
        EXPECT_EQ(c.body, seen[0].body);
    }
}

// Blocks the client's tick-clock readings while the peer's connection is pending or taken
// and its early answer not yet sent, so that the answer is there before the client's
// zero-time peek after the head.
std::atomic<Peer*> g_gatePeer{nullptr};
// Set on the peer's side by the Sent step and read by whichever thread asks for the time, hence
// atomic.
std::atomic<bool> g_gateSent{false};

// While there is no connection, neither pending nor accepted, the real time is returned at once,
// so the client can get as far as connecting. From then on each reading waits until the peer
// reports its answer as sent. The client cannot get past a clock reading with its head out and the
// answer still missing.
PplStatus gatedClock(PplTime* now)
{
    Peer* peer = g_gatePeer.load();
    // The bound keeps a peer that never sends from hanging the test. It must be measured with a
    // clock that does not go through the hook, or this function would call itself.
    const int64_t end = PirlNowMs() + 5000;
    while (peer != nullptr && !g_gateSent.load() && PirlNowMs() < end) {
        pollfd p{peer->ListenSocket(), POLLIN, 0};
        // A zero-time poll shows whether a connection waits in the listen queue. Once the peer has
        // accepted it the queue is empty again, and Accepted takes over as the sign that the
        // client is connected.
        bool pending = poll(&p, 1, 0) > 0;
        if (!pending && peer->Accepted() == 0) {
            break;
        }
        usleep(1000);
    }
    return PplTestRealTickTime(now);
}

// Installs the gate for one scope. Its state is global, so two of these must not overlap. Declare
// it after the peer and before the client: locals are destroyed in reverse order, so the hook is
// gone before the peer it points to.
class GatedClock
{
  public:
    explicit GatedClock(Peer* peer)
    {
        // The flag left over from the previous row is cleared before the hook goes in. Otherwise
        // the first reading would find the gate already open.
        g_gateSent = false;
        g_gatePeer = peer;
        PplTestSetTickClock(gatedClock);
    }
    ~GatedClock()
    {
        // The hook is removed before the pointer is cleared, in the reverse order of the
        // constructor.
        PplTestSetTickClock(nullptr);
        g_gatePeer = nullptr;
    }
    // A script step that opens the gate. It belongs directly after the Send whose arrival the
    // client has to see.
    static Peer::Action Sent()
    {
        return Peer::Call([] { g_gateSent = true; });
    }
};

// A client that finds an answer waiting after its head must not send the body. A 405 makes Post
// return 0, and the caller sees the reason in GetStatusCode. Other final statuses are refused,
// even 200, since the peer cannot have handled a body it has not received. The status stays
// readable after the refusal.
TEST_F(upnpHttpClientNetTest, EarlyAnswerToTheSoapHead)
{
    struct Case {
        const char* name;
        const char* early;
        int result;
        int status;
    } const cases[] = {
        {"405 lets the caller retry", "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n", 0, 405},
        {"another final status", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
         VASK_ERR_MALFORMED, 500},
        {"200 before the body", kOk, VASK_ERR_MALFORMED, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer goes out before the head is even read, and the gate opens only after that.
        // Holding the connection until the client closes it gives stray body bytes the chance to
        // be recorded in extra.
        Peer peer({{Peer::Send(c.early), GatedClock::Sent(), Peer::ReadHead(), Peer::HoldUntilClosed(3000)}});
        GatedClock gate(&peer);
        upnpHttpClient client;
        const std::string xml = "<s:Envelope/>";
        EXPECT_EQ(c.result, client.Post(upnpHttpClient::POST, "127.0.0.1", peer.Port(), "/ctl", "urn:x", "A",
                                        xml.data(), static_cast<int>(xml.size())));
        EXPECT_EQ(c.status, client.GetStatusCode());
        EXPECT_EQ(0, client.CloseConnection());
        ASSERT_TRUE(peer.WaitDone());
        // The body was never sent.
        EXPECT_EQ("", peer.Received()[0].extra);
    }
}

TEST_F(upnpHttpClientNetTest, InterimHeadsAreSkipped)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nhello";
    // One interim head arrives between head and body, the other after the body. Neither may be
    // taken for the final answer: a 100 must not stop the body as an early final status does, and
    // a 102 must not become the result.
    Peer peer({{Peer::ReadHead(), Peer::Send("HTTP/1.1 100 Continue\r\n\r\n"), Peer::ReadBody(),
                Peer::Send("HTTP/1.1 102 Processing\r\n\r\n"), Peer::Send(reply)}});
    upnpHttpClient client;
    const std::string xml = "<s:Envelope/>";
    ASSERT_EQ(0, client.Post(upnpHttpClient::POST, "127.0.0.1", peer.Port(), "/ctl", "urn:x", "A", xml.data(),
                             static_cast<int>(xml.size())));
    EXPECT_EQ(200, client.GetStatusCode());
    // The lookup ignores case, as the peer sent "Content-Type". The interim heads carry no fields,
    // so the value can come only from the final one.
    EXPECT_STREQ("text/xml", client.GetResponseHeader("content-type"));
    char* text = nullptr;
    long length = 0;
    EXPECT_EQ(0, client.ReceiveResponseBody(&text, &length, 5000, 1000));
    EXPECT_EQ(5, length);
    EXPECT_EQ("hello", body(text));
    EXPECT_EQ(0, client.CloseConnection());
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(xml, peer.Received()[0].body);
}

// The whole SOAP exchange has 32 s on the tick clock, whatever the single reads take. The
// peer moves a fake tick clock: 20 s, then the first half of the body, then 10 s (30 s in
// all, accepted) or 13 s (33 s, refused) before the rest. Each read alone stays within its
// own 32 s time-out.
TEST_F(upnpHttpClientNetTest, TotalDeadlineOfASoapExchange)
{
    struct Case {
        int secondStepMs;
        int result;
    } const cases[] = {
        {10000, 0},
        {13000, VASK_ERR_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondStepMs);
        // Declared before the peer, whose script steps refer to it, and so destroyed after it.
        PirlFakeClock clock(PirlFakeClock::kTickClock);
        Peer peer(
            {{Peer::ReadHead(), Peer::ReadBody(), Peer::Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"),
              Peer::Call([&clock] { clock.AdvanceMs(20000); }), Peer::Send("01234"), Peer::Call([&clock, &c] {
                  // The rest comes only once the client has read the moved clock.
                  const int reads = clock.Reads();
                  // In the second row the clock then stands at 20 + 13 = 33 s, past the 32 s
                  // limit. If the last five bytes followed at once, the client could complete its
                  // ten bytes without looking at the clock again, and the late exchange would
                  // pass.
                  clock.AdvanceMs(c.secondStepMs);
                  PirlWaitUntil([&clock, reads] { return clock.Reads() > reads; }, 10000);
              }),
              Peer::Send("56789"), Peer::HoldUntilClosed(3000)}});
        upnpHttpClient client;
        const std::string xml = "<s:Envelope/>";
        ASSERT_EQ(0, client.Post(upnpHttpClient::POST, "127.0.0.1", peer.Port(), "/ctl", "urn:x", "A",
                                 xml.data(), static_cast<int>(xml.size())));
        char* text = nullptr;
        long length = 0;
        EXPECT_EQ(c.result, client.ReceiveResponseBody(&text, &length, upnpHttpClient::m_SOAP_TIMEOUT, 100));
        if (c.result == 0) {
            EXPECT_EQ("0123456789", body(text));
        } else {
            // The five bytes that did arrive are not handed back on a time-out. Both outputs stay
            // empty, so the caller has nothing to free.
            EXPECT_EQ(nullptr, text);
            EXPECT_EQ(0, length);
        }
        EXPECT_EQ(0, client.CloseConnection());
        ASSERT_TRUE(peer.WaitDone());
    }
}

TEST_F(upnpHttpClientNetTest, CancelBetweenRequestsStopsTheNextOneOnly)
{
    // There is a script for one connection only. It is still unused when the second Get comes,
    // because the cancelled one never connects.
    Peer peer({answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    upnpHttpClient client;
    // A cancel without a running request is remembered. A second one reports failure while the
    // first is pending, and the next request uses it up: that Get returns VASK_ERR_CANCELLED and
    // the one after it works normally.
    EXPECT_EQ(0, client.Cancel());
    EXPECT_EQ(VASK_ERR_FAILURE, client.Cancel()); // already pending
    char* text = nullptr;
    EXPECT_EQ(VASK_ERR_CANCELLED, client.Get(peer.Url("/d.xml").c_str(), &text, 100));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0, peer.Accepted()); // stopped before the connect
    EXPECT_EQ(0, client.Get(peer.Url("/d.xml").c_str(), &text, 100));
    EXPECT_EQ("ok", body(text));
    ASSERT_TRUE(peer.WaitDone());
}

TEST_F(upnpHttpClientNetTest, CancelDuringASlowGet)
{
    // The peer never answers and holds on for 10 s, well beyond the 3 s bound below. A Get that
    // ends in time was therefore ended by the cancel and not by the peer.
    Peer peer({{Peer::ReadHead(), Peer::HoldUntilClosed(10000)}});
    upnpHttpClient client;
    std::atomic<int> result{-1};
    std::atomic<int64_t> endedAt{0};
    char* text = nullptr;
    std::thread getter([&] {
        result = client.Get(peer.Url("/slow").c_str(), &text, 100);
        endedAt = PirlNowMs();
    });
    // Cancelling before the head has arrived might stop the request before it connects, which is
    // the case of the test above. Once the peer has the head, the client is waiting for the
    // answer.
    ASSERT_TRUE(
        PirlWaitUntil([&] { return !peer.Received().empty() && !peer.Received()[0].head.empty(); }, 5000));
    const int64_t cancelledAt = PirlNowMs();
    EXPECT_EQ(0, client.Cancel());
    // The text pointer is not atomic, so it may be read only after the join.
    getter.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, result.load());
    EXPECT_EQ(nullptr, text);
    // One polling slice is 500 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(endedAt.load() - cancelledAt, 3000);
    ASSERT_TRUE(peer.WaitDone());
}

TEST_F(upnpHttpClientNetTest, ResponsesOfGet)
{
    const std::string big(100000, 'b');
    // Get returns 0 for 2xx and the status itself for a 404, with the body in both cases. A
    // malformed head yields VASK_ERR_MALFORMED and no buffer at all. A body longer than the
    // maximum is cut and still counts as success.
    struct Case {
        const char* name;
        std::string reply;
        // The limit applies to decoded bytes: the chunks "abc" and "de" with a maximum of 4 give
        // "abcd", cut inside the second chunk. The length 4294967306 is 2^32 + 10. Squeezed into
        // 32 bits it would be 10, and the row would get 10 bytes instead of its 1000.
        int maxLength;
        int result;
        std::string body; // "<null>" when none is handed back
    } const cases[] = {
        {"2xx", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 100, 0, ""},
        {"404 keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", 100, 404, "nope"},
        {"cut at the maximum", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big, 51200, 0,
         std::string(51200, 'b')},
        {"length above 2^31", "HTTP/1.1 200 OK\r\nContent-Length: 4294967306\r\n\r\n" + big, 1000, 0,
         std::string(1000, 'b')},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nall of it", 100, 0, "all of it"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         4, 0, "abcd"},
        {"status 000", "HTTP/1.1 000 Zero\r\nContent-Length: 0\r\n\r\n", 100, VASK_ERR_MALFORMED, "<null>"},
        {"status -12", "HTTP/1.1 -12 Negative\r\nContent-Length: 0\r\n\r\n", 100, VASK_ERR_MALFORMED,
         "<null>"},
        {"status 600", "HTTP/1.1 600 Beyond\r\nContent-Length: 0\r\n\r\n", 100, VASK_ERR_MALFORMED, "<null>"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 100, VASK_ERR_MALFORMED,
         "<null>"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", 100,
         VASK_ERR_MALFORMED, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script ends after the reply and the connection with it, which is how the "until
        // close" row finds the end of its body.
        Peer peer({{Peer::ReadHead(), Peer::Send(c.reply)}});
        upnpHttpClient client;
        char* text = nullptr;
        EXPECT_EQ(c.result, client.Get(peer.Url("/d.xml").c_str(), &text, c.maxLength));
        EXPECT_EQ(c.body, body(text));
        ASSERT_TRUE(peer.WaitDone());
    }
}

TEST_F(upnpHttpClientNetTest, IncompleteUrlsAndLineBreaksInValuesSendNothing)
{
    // This peer supplies a URL that would work and counts connections. The rows that use port 1
    // cannot reach it, so for them the result code alone shows the refusal.
    Peer peer({{Peer::ReadHead()}});
    struct Case {
        const char* name;
        std::function<int(upnpHttpClient&)> run;
    };
    const std::string url = peer.Url("/x");
    const Case cases[] = {
        {"no host",
         [](upnpHttpClient& c) {
             char* t = nullptr;
             return c.Get("http:///x", &t, 10);
         }},
        {"client value",
         [&url](upnpHttpClient& c) {
             char* t = nullptr;
             // Sent as it is, the line break would end the header line and turn the rest into a
             // header of its own. The setter reports nothing here; the refusal comes from the
             // request.
             c.SetXAvClientInfo("av=1;\r\nInjected: yes");
             return c.Get(url.c_str(), &t, 10);
         }},
        {"folded client value",
         [&url](upnpHttpClient& c) {
             char* t = nullptr;
             // A break followed by a blank would be a folded continuation line and no new header,
             // but it is refused all the same.
             c.SetXAvClientInfo("av=1;\r\n cn=x");
             return c.Get(url.c_str(), &t, 10);
         }},
        {"physical unit value",
         [&url](upnpHttpClient& c) {
             char* t = nullptr;
             // A bare line feed is enough for a refusal. The NOTIFY SID row does the same with a
             // bare carriage return.
             c.SetXAvPhysicalUnitInfo("pa=\"x\";\nInjected: yes");
             return c.Get(url.c_str(), &t, 10);
         }},
        {"service type",
         [](upnpHttpClient& c) {
             return c.Post(upnpHttpClient::POST, "127.0.0.1", 1, "/c", "urn:x\r\nInjected: yes", "A", "", 0);
         }},
        {"action name",
         [](upnpHttpClient& c) {
             return c.Post(upnpHttpClient::M_POST, "127.0.0.1", 1, "/c", "urn:x", "A\n", "", 0);
         }},
        {"SID",
         [&url](upnpHttpClient& c) {
             VaskHttpResponse* r = nullptr;
             return c.UnSubscribe(url.c_str(), "uuid:1\r\n x", &r);
         }},
        {"NOTIFY SID",
         [](upnpHttpClient& c) {
             VaskHttpResponse* r = nullptr;
             return c.Notify("127.0.0.1", 1, "/cb", "uuid:1\r", 0, "", &r);
         }},
        {"callback path",
         [&url](upnpHttpClient& c) {
             VaskHttpResponse* r = nullptr;
             UpnpGenaControlPoint cp;
             // The callback address depends on the connection's local address, known only after
             // connecting. That nothing connects shows that the path is checked before that.
             return c.Subscribe(url.c_str(), "/cb\r\nInjected: yes", nullptr, 300, &cp, &r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upnpHttpClient client;
        EXPECT_EQ(VASK_ERR_INVALID, c.run(client));
    }
    EXPECT_EQ(0, peer.Accepted());
}

// The CALLBACK names the local address of the subscription's own connection and the port
// the control point has for that address.
TEST_F(upnpHttpClientNetTest, SubscribeCallbackFollowsTheLocalAddress)
{
    // The first command fails when the address is already there, and the second then confirms it,
    // so 0 means that it is present. With an address of its own on the device, a connection to it
    // also gets it as local address, which the second row depends on.
    ASSERT_EQ(
        0, system("ip addr add 127.0.0.2/32 dev lo 2>/dev/null || ip addr show dev lo | grep -q 127.0.0.2"));
    UpnpGenaControlPoint cp;
    // Different ports show that the port is looked up by address. A client that took the first
    // entry regardless would fail the second row.
    const UpnpAddress addresses[] = {{"127.0.0.1", 50001}, {"127.0.0.2", 50002}};
    ASSERT_EQ(0, cp.Initialize(1));
    ASSERT_EQ(0, cp.Start(addresses, 2, nullptr));

    struct Case {
        const char* peerAddress;
        std::string callback;
    } const cases[] = {
        {"127.0.0.1", "CALLBACK: <http://127.0.0.1:50001/cb/7>"},
        {"127.0.0.2", "CALLBACK: <http://127.0.0.2:50002/cb/7>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peerAddress);
        Peer peer(
            {answer(
                "HTTP/1.1 200 OK\r\nSID: uuid:granted\r\nTIMEOUT: Second-300\r\nContent-Length: 0\r\n\r\n")},
            c.peerAddress);
        upnpHttpClient client;
        VaskHttpResponse* response = nullptr;
        // Without a SID this is a new subscription, so the head has CALLBACK and NT where a
        // renewal has a SID line.
        ASSERT_EQ(0, client.Subscribe(peer.Url("/ev").c_str(), "/cb/7", nullptr, 300, &cp, &response));
        ASSERT_NE(nullptr, response);
        EXPECT_STREQ("uuid:granted", response->GetHeader("SID"));
        ASSERT_TRUE(peer.WaitDone());
        const std::string port = std::to_string(peer.Port());
        const std::vector<std::string> expected = {"Host: " + std::string(c.peerAddress) + ":" + port,
                                                   "Date: *",
                                                   "User-Agent: UPnP/1.0",
                                                   c.callback,
                                                   "NT: upnp:event",
                                                   "TIMEOUT: Second-300"};
        EXPECT_EQ(expected, headerLines(peer.Received()[0].head));
    }

    // A local address the control point does not serve: refused before anything is sent.
    ASSERT_EQ(0, cp.Stop()); // Start runs the callback server on these addresses
    UpnpGenaControlPoint other;
    // The peer below listens on the first loopback address, so the local address of the connection
    // is not in this list.
    const UpnpAddress only[] = {{"127.0.0.2", 50002}};
    ASSERT_EQ(0, other.Initialize(1));
    ASSERT_EQ(0, other.Start(only, 1, nullptr));
    Peer peer({{Peer::ReadHead()}});
    upnpHttpClient client;
    VaskHttpResponse* response = nullptr;
    EXPECT_EQ(VASK_ERR_FAILURE,
              client.Subscribe(peer.Url("/ev").c_str(), "/cb", nullptr, 300, &other, &response));
    EXPECT_EQ(nullptr, response);
    // The connection itself is made, since its local address has to be known first. It is then
    // closed without a byte, which ends the script with an empty head.
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ("", peer.Received()[0].head);
    EXPECT_EQ("", peer.Received()[0].extra);
}

} // namespace
