// The SOAP client pool against a scripted device on loopback: POST and the M-POST retry,
// response and fault handling by status and body, request ids, and Finalize with a call
// blocked in the network (real threads).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpSimulSoapClient.h"
#include "UpnpStatus.h"

namespace
{

using Peer = PirlScriptedPeer;

// Sends SOAP calls from a UpnpSimulSoapClient pool to a scripted peer and checks the results and
// the request bytes. SendRequest reserves a slot under the caller's id, and the slot stays taken,
// after a network failure too, until FreeRequest is called with the same id and the returned
// pointers. Response headers can be read between the two. Finalize cancels running calls and then
// waits for their slots to be freed, so each test must free what it sends. Latches fix the order
// of events between threads.
const char kCds1[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kEnv[] =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>";
const char kEnvEnd[] = "</s:Body></s:Envelope>";

// A null type leaves the Content-Type line out altogether. With it the reply has three header
// lines, the last being EXT, which the header test counts on.
std::string Reply(const std::string& status, const std::string& body,
                  const char* type = "text/xml; charset=\"utf-8\"")
{
    std::string head = "HTTP/1.1 " + status + "\r\n";
    if (type) {
        head += std::string("Content-Type: ") + type + "\r\n";
    }
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\nEXT:\r\n\r\n" + body;
}

// The type becomes the namespace of the response element, which the client compares with the
// service it called. Result is escaped here and arrives unescaped as "<DIDL-Lite/>".
std::string BrowseResponse(const std::string& type = kCds1)
{
    return kEnv +
           ("<u:BrowseResponse xmlns:u=\"" + type +
            "\"><Result>&lt;DIDL-Lite/&gt;</Result>"
            "<NumberReturned>0</NumberReturned></u:BrowseResponse>") +
           kEnvEnd;
}

// Only the faultstring varies: with "UPnPError" the client reads the error code and description,
// with another text it treats the reply as malformed.
std::string Fault(const std::string& faultstring = "UPnPError")
{
    return kEnv +
           ("<s:Fault><faultcode>s:Client</faultcode><faultstring>" + faultstring +
            "</faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">"
            "<errorCode>701</errorCode><errorDescription>No such object</errorDescription>"
            "</UPnPError></detail></s:Fault>") +
           kEnvEnd;
}

// The body is read before the reply goes out, so that Received() holds it and the retry test can
// compare both requests.
Peer::Script Answer(const std::string& reply)
{
    return {Peer::ReadHead(), Peer::ReadBody(), Peer::Send(reply)};
}

// Named arrays, because they can also fill non-const char pointers, which string literals cannot
// do since C++11.
char kObjectId[] = "ObjectID";
char kZero[] = "0";
char kBrowseFlag[] = "BrowseFlag";
char kValue[] = "a&lt;b";
const UpnpArgument kIn[] = {{kObjectId, kZero}, {kBrowseFlag, kValue}};

// The -9 matches no expected value, so a later check for 0 or -1 also proves that SendRequest
// wrote the field. The pointers go back to the pool through FreeRequest.
struct Call {
    int result = -9;
    UpnpArgument* out = nullptr;
    int outCount = -9;
    int errorCode = -9;
    const char* errorDescription = nullptr;
};

// The same Browse call with two in-arguments each time; the id, port and service type are what the
// tests vary.
int Send(UpnpSimulSoapClient& pool, unsigned int id, int port, Call* call, const char* type = kCds1)
{
    call->result = pool.SendRequest(id, "127.0.0.1", port, "/ctl/cds", type, "Browse", kIn, 2, &call->out,
                                    &call->outCount, &call->errorCode, &call->errorDescription);
    return call->result;
}

bool HasLine(const std::string& head, const std::string& line)
{
    for (const std::string& l : PirlHeadLines(head)) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

// The colon is part of the comparison and the match starts at the beginning of the line, so
// "SOAPACTION" does not match "01-SOAPACTION: ...".
bool HasField(const std::string& head, const std::string& name)
{
    for (const std::string& l : PirlHeadLines(head)) {
        if (l.compare(0, name.size() + 1, name + ":") == 0) {
            return true;
        }
    }
    return false;
}

class UpnpSimulSoapClientTest : public ::testing::Test
{
  protected:
    // Two slots are enough to fill the pool quickly. A slot left unfreed by a test would keep
    // Finalize waiting in TearDown.
    void SetUp() override { ASSERT_EQ(0, pool.Initialize(2)); }
    void TearDown() override { EXPECT_EQ(0, pool.Finalize()); }
    UpnpSimulSoapClient pool;
};

} // namespace

TEST_F(UpnpSimulSoapClientTest, RetriesWithMPostAfter405)
{
    ASSERT_EQ(0, pool.SetXAvPhysicalUnitInfo("pa=\"phone\""));
    ASSERT_EQ(0, pool.SetXAvClientInfo("av=5.0; cn=\"Tavo\""));
    // The 405 is what triggers the retry. Both requests belong to the one SendRequest call and
    // share its slot.
    Peer peer({Answer(Reply("405 Method Not Allowed", "")), Answer(Reply("200 OK", BrowseResponse()))});
    Call call;
    EXPECT_EQ(0, Send(pool, 1, peer.Port(), &call));
    // An ASSERT, because the lines below index into the result array.
    ASSERT_EQ(2, call.outCount);
    EXPECT_STREQ("Result", call.out[0].name);
    EXPECT_STREQ("<DIDL-Lite/>", call.out[0].value);
    EXPECT_STREQ("0", call.out[1].value);
    EXPECT_EQ(0, pool.FreeRequest(1, call.out, call.outCount, call.errorDescription));
    ASSERT_TRUE(peer.WaitDone());

    std::vector<Peer::Seen> seen = peer.Received();
    ASSERT_EQ(2u, seen.size());
    const std::string action = "\"" + std::string(kCds1) + "#Browse\"";
    EXPECT_EQ("POST /ctl/cds HTTP/1.1", PirlStartLine(seen[0].head));
    EXPECT_TRUE(HasLine(seen[0].head, "SOAPACTION: " + action)) << seen[0].head;
    EXPECT_FALSE(HasField(seen[0].head, "MAN")) << seen[0].head;
    EXPECT_EQ("M-POST /ctl/cds HTTP/1.1", PirlStartLine(seen[1].head));
    // The number after ns= is the prefix that the SOAPACTION field must carry in the same request,
    // here "01-".
    EXPECT_TRUE(HasLine(seen[1].head, "MAN: \"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01"))
        << seen[1].head;
    EXPECT_TRUE(HasLine(seen[1].head, "01-SOAPACTION: " + action)) << seen[1].head;
    EXPECT_FALSE(HasField(seen[1].head, "SOAPACTION")) << seen[1].head;
    for (const Peer::Seen& s : seen) {
        EXPECT_TRUE(HasLine(s.head, "X-AV-Physical-Unit-Info: pa=\"phone\"")) << s.head;
        EXPECT_TRUE(HasLine(s.head, "X-AV-Client-Info: av=5.0; cn=\"Tavo\"")) << s.head;
        EXPECT_TRUE(HasLine(s.head, "Content-Length: " + std::to_string(s.body.size()))) << s.head;
        // Counts the lines that begin with the eight characters "X-AV-Cli"; adding the header
        // again for the retry would make it 2.
        EXPECT_EQ(1,
                  [&] {
                      int n = 0;
                      for (const std::string& l : PirlHeadLines(s.head)) {
                          n += l.compare(0, 8, "X-AV-Cli") == 0;
                      }
                      return n;
                  }())
            << "the kept header is not doubled: " << s.head;
        // The in-value reaches the wire exactly as given (the caller escaped it once).
        EXPECT_NE(std::string::npos, s.body.find("<BrowseFlag>a&lt;b</BrowseFlag>")) << s.body;
        EXPECT_EQ(seen[0].body, s.body);
    }
}

TEST_F(UpnpSimulSoapClientTest, ResultsByStatusAndBody)
{
    const std::string cds2 = "urn:schemas-upnp-org:service:ContentDirectory:2";
    // An errorCode of -1 means that the device reported no UPnP error; only a readable UPnPError
    // fault fills it and the description.
    struct Case {
        const char* what;
        std::string reply;
        int result;
        int outCount;
        int errorCode;
        const char* description;
    };
    // The service type may differ in its version but not in its name, and "Content" shows that a
    // shortened name does not pass as a prefix. An HTTP error status is itself the result, as with
    // 404 and 500, unless the 500 body is a fault of another kind. Status 000 must become an
    // error, because passed on as a number it would read as success.
    const Case cases[] = {
        {"success", Reply("200 OK", BrowseResponse()), 0, 2, -1, nullptr},
        {"another version", Reply("200 OK", BrowseResponse(cds2)), 0, 2, -1, nullptr},
        {"another type", Reply("200 OK", BrowseResponse("urn:schemas-upnp-org:service:AVTransport:1")),
         UPNP_ERR_SOAP_MALFORMED, 0, -1, nullptr},
        {"truncated type", Reply("200 OK", BrowseResponse("urn:schemas-upnp-org:service:Content:1")),
         UPNP_ERR_SOAP_MALFORMED, 0, -1, nullptr},
        {"text/html", Reply("200 OK", BrowseResponse(), "text/html"), VASK_ERR_MALFORMED, 0, -1, nullptr},
        {"no Content-Type", Reply("200 OK", BrowseResponse(), nullptr), VASK_ERR_MALFORMED, 0, -1, nullptr},
        {"empty 200", Reply("200 OK", ""), VASK_ERR_MALFORMED, 0, -1, nullptr},
        {"not XML", Reply("200 OK", "<s:Envelope"), UPNP_ERR_SOAP_MALFORMED, 0, -1, nullptr},
        {"404", Reply("404 Not Found", "<html/>", "text/html"), 404, 0, -1, nullptr},
        {"fault", Reply("500 Internal Server Error", Fault()), 500, 0, 701, "No such object"},
        {"empty 500", Reply("500 Internal Server Error", ""), 500, 0, -1, nullptr},
        {"other faultstring", Reply("500 Internal Server Error", Fault("Error")), UPNP_ERR_SOAP_MALFORMED, 0,
         -1, nullptr},
        {"status 000", "HTTP/1.1 000 Zero\r\nContent-Length: 0\r\n\r\n", VASK_ERR_MALFORMED, 0, -1, nullptr},
    };
    for (const Case& c : cases) {
        // A new peer for each row, but the same pool and id 3 throughout: the next row works only
        // if FreeRequest has really released the slot.
        Peer peer({Answer(c.reply)});
        Call call;
        EXPECT_EQ(c.result, Send(pool, 3, peer.Port(), &call)) << c.what;
        EXPECT_EQ(c.outCount, call.outCount) << c.what;
        // The array pointer is null exactly when the count is 0.
        EXPECT_EQ(c.outCount == 0, call.out == nullptr) << c.what;
        EXPECT_EQ(c.errorCode, call.errorCode) << c.what;
        if (c.description) {
            EXPECT_STREQ(c.description, call.errorDescription) << c.what;
        } else {
            EXPECT_EQ(nullptr, call.errorDescription) << c.what;
        }
        EXPECT_EQ(0, pool.FreeRequest(3, call.out, call.outCount, call.errorDescription)) << c.what;
        EXPECT_TRUE(peer.WaitDone()) << c.what;
    }
}

TEST_F(UpnpSimulSoapClientTest, ArgumentChecksAndAFullPool)
{
    Call call;
    // A closed port: the call fails in the network but keeps its slot until FreeRequest.
    int closedPort;
    {
        // The peer gives up its port at the end of this block, so later connections to it are
        // refused.
        Peer gone({});
        closedPort = gone.Port();
    }
    EXPECT_EQ(VASK_ERR_INVALID, pool.SendRequest(9, nullptr, 80, "/", kCds1, "Browse", nullptr, 0, &call.out,
                                                 &call.outCount, &call.errorCode, &call.errorDescription));
    EXPECT_EQ(VASK_ERR_INVALID, pool.FreeRequest(9, nullptr, 0, nullptr)); // no slot was reserved
    EXPECT_EQ(VASK_ERR_INVALID,
              pool.SendRequest(9, "127.0.0.1", 0, "/", kCds1, "Browse", nullptr, 0, &call.out, &call.outCount,
                               &call.errorCode, &call.errorDescription));
    // The result is ignored: if a slot was reserved it is released here, and if not the call
    // changes nothing. Either way the pool is empty for the capacity check below.
    pool.FreeRequest(9, nullptr, 0, nullptr);
    EXPECT_EQ(VASK_ERR_INVALID, pool.SendRequest(9, "127.0.0.1", 80, "/", kCds1, "", nullptr, 0, &call.out,
                                                 &call.outCount, &call.errorCode, &call.errorDescription));
    pool.FreeRequest(9, nullptr, 0, nullptr);

    EXPECT_EQ(VASK_ERR_REFUSED, Send(pool, 1, closedPort, &call));
    // The first call has already failed, yet its id is still taken, since only FreeRequest ends
    // the reservation.
    EXPECT_EQ(UPNP_ERR_SOAP_ID_IN_USE, Send(pool, 1, closedPort, &call));
    EXPECT_EQ(VASK_ERR_REFUSED, Send(pool, 2, closedPort, &call));
    EXPECT_EQ(VASK_ERR_INVALID, Send(pool, 3, closedPort, &call)); // both slots taken
    // Frees id 1 twice and id 3 without a slot on purpose; the surplus calls must not upset the
    // pool, as the next send shows.
    for (unsigned int id : {1u, 1u, 2u, 3u}) {
        pool.FreeRequest(id, nullptr, 0, nullptr);
    }
    EXPECT_EQ(VASK_ERR_REFUSED, Send(pool, 3, closedPort, &call));
    EXPECT_EQ(0, pool.FreeRequest(3, nullptr, 0, nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, pool.Cancel(3));
    // A second Initialize is refused and leaves the pool as it was, so the Finalize in TearDown
    // still succeeds.
    EXPECT_EQ(VASK_ERR_STATE, pool.Initialize(2));
}

TEST_F(UpnpSimulSoapClientTest, ADuplicateIdLeavesTheOtherCallIntact)
{
    // Declared before the peer because its callback uses them. The first tells that the request is
    // in, the second holds back the reply until the duplicate has been tried.
    PirlLatch arrived, released;
    Peer peer({{Peer::ReadHead(), Peer::ReadBody(), Peer::Call([&] {
                    arrived.Open();
                    released.Wait(20000);
                }),
                Peer::Send(Reply("200 OK", BrowseResponse()))}});
    Call first;
    std::atomic<bool> freed{false};
    std::thread holder([&] {
        Send(pool, 7, peer.Port(), &first);
        // Reads what the other thread's failed call must not have touched.
        if (first.result == 0 && first.outCount == 2) {
            EXPECT_STREQ("Result", first.out[0].name);
            EXPECT_STREQ("<DIDL-Lite/>", first.out[0].value);
            EXPECT_STREQ("NumberReturned", first.out[1].name);
        }
        EXPECT_EQ(0, pool.FreeRequest(7, first.out, first.outCount, first.errorDescription));
        freed = true;
    });
    ASSERT_TRUE(arrived.Wait(20000));
    Call second;
    EXPECT_EQ(UPNP_ERR_SOAP_ID_IN_USE, Send(pool, 7, peer.Port(), &second));
    // Refused although id 7 has a slot: the caller whose send was turned down must not be able to
    // free the call that is still running.
    EXPECT_EQ(VASK_ERR_INVALID, pool.FreeRequest(7, second.out, second.outCount, second.errorDescription));
    // The reply is sent only now, so the first call finishes after both the duplicate send and its
    // free.
    released.Open();
    holder.join();
    EXPECT_TRUE(freed);
    // Reading first is fine here because the holder thread, which fills it, has been joined.
    EXPECT_EQ(0, first.result);
    EXPECT_EQ(2, first.outCount);
}

TEST_F(UpnpSimulSoapClientTest, ResponseHeadersBetweenSendAndFree)
{
    Peer peer({Answer(Reply("200 OK", BrowseResponse()))});
    Call call;
    ASSERT_EQ(0, Send(pool, 4, peer.Port(), &call));
    // The headers belong to the slot: they stay readable after the send returns, and FreeRequest
    // drops the count to 0.
    const unsigned int n = pool.GetResponseHeaderNum(4);
    ASSERT_EQ(3u, n);
    EXPECT_STREQ("EXT", pool.GetResponseHeaderLine(4, 2)->GetFieldName());
    EXPECT_EQ(nullptr, pool.GetResponseHeaderLine(4, 3));
    EXPECT_EQ(0u, pool.GetResponseHeaderNum(5));
    EXPECT_EQ(0, pool.FreeRequest(4, call.out, call.outCount, call.errorDescription));
    EXPECT_EQ(0u, pool.GetResponseHeaderNum(4));
}

// Does without the fixture because Finalize is itself under test and has to run in a thread of its
// own.
TEST(UpnpSimulSoapClient, FinalizeCancelsABlockedCallAndWaitsForItsFree)
{
    UpnpSimulSoapClient pool;
    EXPECT_EQ(VASK_ERR_STATE, pool.Finalize());
    ASSERT_EQ(0, pool.Initialize(1));
    PirlLatch arrived;
    Peer peer({{Peer::ReadHead(), Peer::ReadBody(), Peer::Call([&] { arrived.Open(); }),
                Peer::HoldUntilClosed(30000)}});
    Call call;
    // These two split the caller between the return of Send and its FreeRequest, the stretch
    // during which Finalize has to wait.
    PirlLatch returned, mayFree;
    std::atomic<bool> freed{false};
    std::thread caller([&] {
        Send(pool, 1, peer.Port(), &call);
        returned.Open();
        mayFree.Wait(20000);
        // Set before FreeRequest, not after: Finalize may return as soon as the slot is free, and
        // the other thread checks the flag right then.
        freed = true;
        pool.FreeRequest(1, call.out, call.outCount, call.errorDescription);
    });
    ASSERT_TRUE(arrived.Wait(20000));
    std::atomic<bool> finalized{false};
    std::thread finalizer([&] {
        EXPECT_EQ(0, pool.Finalize());
        EXPECT_TRUE(freed) << "Finalize returned before the call was freed";
        finalized = true;
    });
    // The peer never answers, so Send can come back this early only through the cancel made by
    // Finalize.
    ASSERT_TRUE(returned.Wait(20000));
    EXPECT_EQ(VASK_ERR_CANCELLED, call.result);
    EXPECT_FALSE(finalized);
    Call late;
    // The pool refuses new calls while Finalize is still waiting. The only slot is also taken, but
    // a full pool would give VASK_ERR_INVALID, so the state is what decides here.
    EXPECT_EQ(VASK_ERR_STATE, Send(pool, 2, peer.Port(), &late)); // no longer initialised
    pool.FreeRequest(2, nullptr, 0, nullptr);
    mayFree.Open();
    caller.join();
    finalizer.join();
    EXPECT_TRUE(finalized);
}
