// What request handlers see through NurbHttpServerConnection, on the real server over
// loopback: the completed response head and its field order, the body codings, the request
// body, the per-connection times and the guard against a second response head.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>

#include "NurbHttpServer.h"
#include "NurbHttpServerTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskStatus.h"
#include "nurbHttpServerMain.h"

using namespace nurbtest;

namespace
{

// Every test makes its factory before its server, so the factory is destroyed last. The server is
// given only a pointer to it and must not outlive it.
class HttpConnectionNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }

    // Overwrites port_, so a later Exchange talks to the server started last. The ASSERT here
    // leaves only this helper: after a failed start the test itself goes on and fails at its first
    // connect.
    void Start(NurbHttpServer& server, TestHandlerFactory& factory)
    {
        port_ = NextPort();
        // The factory has to be set before StartServer, which answers VASK_ERR_INVALID without
        // one. With false, a handler is made when its worker gets a first connection, not together
        // with the thread.
        server.SetRequestHandlerFactory(&factory, false);
        ASSERT_EQ(0, server.StartServer(port_, "127.0.0.1", 16));
    }
    // Uses a new connection for each call, closed when the client goes out of scope, so no state
    // carries over between requests. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value; after a failure the caller gets whatever reply was read so
    // far.
    Reply Exchange(const std::string& request, bool headRequest = false)
    {
        RawClient client;
        EXPECT_TRUE(client.Connect(port_));
        EXPECT_TRUE(client.Send(request));
        Reply reply;
        EXPECT_TRUE(client.ReadReply(&reply, 5000, headRequest)) << request;
        return reply;
    }

    unsigned short port_ = 0;
};

// HTTP/1.0 is answered with close even when the client asks for keep-alive. HTTP/1.1 keeps the
// connection unless the request's field says something other than keep-alive, so "Upgrade" gives
// close too. The reply uses its own spelling, whatever case the client sent.
TEST_F(HttpConnectionNetTest, ConnectionFieldFollowsTheRequest)
{
    struct Case {
        const char* version;
        const char* connection; // request field, null for none
        const char* expected;
    };
    const Case cases[] = {
        {"HTTP/1.0", nullptr, "close"},
        {"HTTP/1.0", "Keep-Alive", "close"},
        {"HTTP/1.1", nullptr, "Keep-Alive"},
        {"HTTP/1.1", "keep-alive", "Keep-Alive"},
        {"HTTP/1.1", "KEEP-ALIVE", "Keep-Alive"},
        {"HTTP/1.1", "close", "close"},
        {"HTTP/1.1", "Upgrade", "close"},
        {"HTTP/1.2", nullptr, "Keep-Alive"}, // a later version counts as 1.1
    };
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    Start(server, factory);
    for (const Case& k : cases) {
        // The head is left open, without its empty line, so that the optional Connection field can
        // still be added; the final CRLF is appended in the call to Exchange.
        std::string request = std::string("GET / ") + k.version + "\r\nHost: h\r\n";
        if (k.connection != nullptr)
            request += std::string("Connection: ") + k.connection + "\r\n";
        SCOPED_TRACE(request);
        Reply reply = Exchange(request + "\r\n");
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ(1, reply.Count("Connection"));
        EXPECT_STREQ(k.expected, reply.Field("Connection"));
    }
}

// The handler's fields come first in the order set, then Connection, Date, Server, the
// X-AV fields and Content-Language; fields the handler set itself are not added again.
TEST_F(HttpConnectionNetTest, HeadIsCompletedInOrder)
{
    // One handler serves all the requests of this test. The X-Own fields of the request choose
    // which of the server's fields it sets itself, so both branches run against the same server.
    TestHandlerFactory factory([](NurbHttpServerConnection* c) {
        c->SetStatusCode(200);
        c->SetResponseHeader("X-First", "1");
        c->SetResponseHeader("X-Second", "2");
        if (c->GetRequestHeader("X-Own-Server") != nullptr)
            c->SetResponseHeader("Server", "Mine/2");
        if (c->GetRequestHeader("X-Own-Language") != nullptr)
            c->SetResponseHeader("Content-Language", "fr");
        // Called after the X- fields, which is why Content-Length is third in the expected order.
        // The zero also tells the client that the reply ends with its head.
        c->SetContentLength(0);
        return c->SendResponseHeader();
    });
    PometDeviceInformation info;
    char av[] = "1.0", cn[] = "Pirl", mn[] = "Test", mv[] = "2", pa[] = "unit";
    info.av = av;
    info.cn = cn;
    info.mn = mn;
    info.mv = mv;
    info.pa = pa;
    NurbHttpServer server(nullptr);
    ASSERT_EQ(0, server.SetServerName("PirlServer/1.0"));
    ASSERT_EQ(0, server.SetPometDeviceInformation(&info));
    Start(server, factory);

    Reply reply = Exchange("GET / HTTP/1.1\r\nHost: h\r\nAccept-Language: de\r\n\r\n");
    // The first three names come from the handler in its call order, the other six from the
    // server.
    const char* expected[] = {
        "X-First", "X-Second",         "Content-Length",          "Connection",      "Date",
        "Server",  "X-AV-Server-Info", "X-AV-Physical-Unit-Info", "Content-Language"};
    // The count must match before the loop runs, because the loop indexes expected by the reply's
    // positions: a tenth field would read past the nine entries.
    ASSERT_EQ(sizeof expected / sizeof expected[0], reply.fields.size());
    for (size_t i = 0; i < reply.fields.size(); ++i) {
        EXPECT_EQ(expected[i], reply.fields[i].first) << i;
    }
    EXPECT_STREQ("PirlServer/1.0", reply.Field("Server"));
    // The av value is written bare, while cn, mn and mv are quoted. The pa value does not appear
    // here, as it has a field of its own.
    EXPECT_STREQ("av=1.0; cn=\"Pirl\"; mn=\"Test\"; mv=\"2\";", reply.Field("X-AV-Server-Info"));
    EXPECT_STREQ("pa=\"unit\";", reply.Field("X-AV-Physical-Unit-Info"));
    // The request asked for de and gets en: Accept-Language only decides whether the field is
    // added, and its value is not echoed.
    EXPECT_STREQ("en", reply.Field("Content-Language"));
    std::string date = reply.Field("Date");
    // The fixed-length HTTP date: 5 characters for the day name with comma and space, 12 for day,
    // month and year with their spaces, 8 for the time and 4 for " GMT", so 29 in all with the
    // zone at offset 25.
    EXPECT_EQ(29u, date.size());
    EXPECT_EQ(" GMT", date.substr(25));

    // Now the handler sets Server and Content-Language itself. A count of 1 shows that the server
    // did not add its own value beside the handler's.
    reply = Exchange(
        "GET / HTTP/1.1\r\nHost: h\r\nX-Own-Server: 1\r\nAccept-Language: de\r\nX-Own-Language: 1\r\n\r\n");
    EXPECT_EQ(1, reply.Count("Server"));
    EXPECT_STREQ("Mine/2", reply.Field("Server"));
    EXPECT_EQ(1, reply.Count("Content-Language"));
    EXPECT_STREQ("fr", reply.Field("Content-Language"));

    reply = Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(0, reply.Count("Content-Language")) << "only when the request asked for a language";

    // Cleared information: neither X-AV field any more.
    NurbHttpServer plain(nullptr);
    ASSERT_EQ(0, plain.SetPometDeviceInformation(nullptr));
    // This moves port_ to the second server while the first still runs, so the next Exchange
    // reaches plain. That server was given no name either, hence no Server field.
    Start(plain, factory);
    reply = Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(nullptr, reply.Field("X-AV-Server-Info"));
    EXPECT_EQ(nullptr, reply.Field("Server"));
}

// Role 1 (a control point's callback server) sends the client form of the information.
TEST_F(HttpConnectionNetTest, ClientRoleSendsClientInfo)
{
    struct Case {
        int role;
        const char* present;
        const char* absent;
    };
    // Both roles get the same xavInfo text, so the two rows differ only in the name of the field
    // that carries it.
    const Case cases[] = {
        {NURB_HTTP_ROLE_CLIENT, "X-AV-Client-Info", "X-AV-Server-Info"},
        {NURB_HTTP_ROLE_DEVICE, "X-AV-Server-Info", "X-AV-Client-Info"},
    };
    TestHandlerFactory factory;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.role);
        // The role is set in the parameter record of nurbHttpServerMain, so this test does without
        // Start and has to choose a port itself, a new one for each role.
        port_ = NextPort();
        const NurbServerSocketAddress address = {"127.0.0.1", port_, 4};
        nurbHttpServerParam param;
        // The record holds a pointer and a count, not the address itself, so address has to stay
        // alive while StartServer reads it.
        param.addresses = &address;
        param.addressCount = 1;
        param.factory = &factory;
        param.role = k.role;
        // Sent exactly as given. No text for the physical unit is set, so that field is expected
        // to be absent in both roles.
        param.xavInfo = "av=1; cn=\"c\"; mn=\"m\"; mv=\"v\";";
        nurbHttpServerMain main(nullptr);
        ASSERT_EQ(0, main.StartServer(&param));
        Reply reply = Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
        EXPECT_STREQ("av=1; cn=\"c\"; mn=\"m\"; mv=\"v\";", reply.Field(k.present));
        EXPECT_EQ(nullptr, reply.Field(k.absent));
        EXPECT_EQ(nullptr, reply.Field("X-AV-Physical-Unit-Info"));
        // Stopping and waiting are two calls on this class. Both have to be done before the end of
        // the round destroys main, with the factory still alive.
        main.StopServer(false);
        main.JoinServer();
    }
}

// A second head would land in the body: it is refused and nothing reaches the wire.
TEST_F(HttpConnectionNetTest, SecondResponseHeadIsRefused)
{
    Seen seen;
    // The first reply is completed before the refused calls are made, so anything they wrote would
    // follow "ok" on the wire. Returning 0 keeps the connection open for the second request; a
    // non-zero result would close it.
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        c->SetContentLength(2);
        int first = c->SendResponseHeader(200);
        int64_t sent = 0;
        c->SendResponseBody("ok", 2, &sent, true);
        seen.Result(first);
        seen.Result(c->SendResponseHeader(500));
        seen.Result(c->SendResponseHeader());
        return 0;
    });
    NurbHttpServer server(nullptr);
    Start(server, factory);
    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    // Both requests use one connection. Bytes of a refused head would stand in front of the second
    // reply and spoil its status line, and the second round also shows that a new request may send
    // a head again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
        Reply reply;
        ASSERT_TRUE(client.ReadReply(&reply));
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ("ok", reply.body);
    }
    // No third reply follows that would expose stray bytes, so silence is checked instead. It also
    // shows that the connection is still open.
    EXPECT_TRUE(client.StaysQuiet(200));
    std::lock_guard<std::mutex> g(seen.mutex);
    // Three codes for each request, in the order the handler recorded them: the head that was
    // sent, then the two that were refused.
    const std::vector<int> expected = {0, VASK_ERR_STATE, VASK_ERR_STATE, 0, VASK_ERR_STATE, VASK_ERR_STATE};
    EXPECT_EQ(expected, seen.results) << "each request gets one head";
}

// The last argument of SendResponseBody marks the final piece. With chunked coding each non-empty
// piece becomes one chunk and the final call adds the zero chunk; HTTP/1.0 has no chunks, so there
// the same handler's body goes out plain and closing the connection ends it.
TEST_F(HttpConnectionNetTest, ChunkedBodyOrCloseForHttp10)
{
    TestHandlerFactory factory([](NurbHttpServerConnection* c) {
        c->SetStatusCode(200);
        c->SetChunkedTransferEncoding();
        c->SendResponseHeader();
        int64_t sent = 0;
        c->SendResponseBody("abc", 3, &sent, false);
        c->SendResponseBody("defgh", 5, &sent, false);
        if (strcmp(c->GetRequestPath(), "/withdata") == 0) {
            c->SendResponseBody("xy", 2, &sent, true);
        } else {
            // An empty final piece must write the zero chunk just once: a chunk of length 0 is
            // itself the end mark, and a second one would be taken as the start of the next reply.
            c->SendResponseBody("", 0, &sent, true);
        }
        return 0;
    });
    NurbHttpServer server(nullptr);
    Start(server, factory);

    Reply reply = Exchange("GET /empty HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_STREQ("chunked", reply.Field("Transfer-Encoding"));
    EXPECT_EQ("3\r\nabc\r\n5\r\ndefgh\r\n0\r\n\r\n", reply.rawBody);
    reply = Exchange("GET /withdata HTTP/1.1\r\nHost: h\r\n\r\n");
    // The final piece carries data here, so one call writes both its own chunk, "2" and "xy", and
    // the end mark "0" with the empty line.
    EXPECT_EQ("3\r\nabc\r\n5\r\ndefgh\r\n2\r\nxy\r\n0\r\n\r\n", reply.rawBody);
    EXPECT_EQ("abcdefghxy", reply.body);

    reply = Exchange("GET /withdata HTTP/1.0\r\n\r\n");
    EXPECT_EQ(nullptr, reply.Field("Transfer-Encoding"));
    EXPECT_STREQ("close", reply.Field("Connection"));
    EXPECT_EQ("abcdefghxy", reply.body) << "the body ends with the connection";
}

// The codes are compared by position, so a call added to or moved in the handler needs the same
// change in the expected list.
TEST_F(HttpConnectionNetTest, ArgumentChecks)
{
    Seen seen;
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        int64_t sent = 0;
        char buffer[8];
        int64_t received = 0;
        seen.Result(c->SetContentLength(-1));
        seen.Result(c->SetResponseHeader(nullptr, "v"));
        seen.Result(c->SetResponseHeader("X-A", nullptr));
        seen.Result(c->SetContentType(nullptr));
        seen.Result(c->SetResponseHeader("X-A", "1"));
        // Field names are compared ignoring case, so this is a duplicate of X-A. It is refused and
        // the first value, 1, is what the client receives.
        seen.Result(c->SetResponseHeader("x-a", "2")); // never replaced
        seen.Result(c->SendResponseBody(nullptr, 1, &sent, false));
        seen.Result(c->SendResponseBody("a", 1, nullptr, true));
        // An empty piece is refused only when it is not the last one; with true it is the regular
        // way to end a chunked body.
        seen.Result(c->SendResponseBody("", 0, &sent, false));
        seen.Result(c->ReceiveRequestBody(buffer, 0, &received));
        seen.Result(c->ReceiveRequestBody(nullptr, 8, &received));
        seen.Result(c->ReceiveRequestBody(buffer, 8, nullptr));
        // The refused calls must leave the connection usable: the normal reply still goes out with
        // status 200.
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    Start(server, factory);
    Reply reply = Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(1, reply.Count("Content-Length")) << "SetContentLength(-1) added nothing";
    EXPECT_STREQ("1", reply.Field("X-A"));
    std::lock_guard<std::mutex> g(seen.mutex);
    const int I = VASK_ERR_INVALID;
    // The single 0, in fifth place, belongs to the first setting of X-A.
    const std::vector<int> expected = {I, I, I, I, 0, I, I, I, I, I, I, I};
    EXPECT_EQ(expected, seen.results);
}

// Request side: the method table, fields by name, and the body by length and by chunks.
TEST_F(HttpConnectionNetTest, RequestSideAsTheHandlerSeesIt)
{
    // Several start values are ones no case expects, such as -9 for the length and true for
    // moreAfter, so a handler that did not run cannot pass by accident.
    struct Seen2 {
        std::mutex mutex;
        std::string body, contentType, field, method, uri;
        int64_t contentLength = -9;
        int type = -1;
        int version = -9;
        bool moreBefore = false, moreAfter = true;
        std::string serverName;
        int clientSockPort = -1;
        int localSockPort = -1;
    } s;
    TestHandlerFactory factory([&s](NurbHttpServerConnection* c) {
        std::lock_guard<std::mutex> g(s.mutex);
        s.method = c->GetRequestMethod();
        s.uri = c->GetRequestURI();
        s.type = c->GetRequestMethodType();
        s.version = c->GetRequestVersion();
        s.contentLength = c->GetContentLength();
        s.contentType = c->GetContentType() ? c->GetContentType() : "<null>";
        s.field = c->GetRequestHeader("x-CUSTOM") ? c->GetRequestHeader("x-CUSTOM") : "<null>";
        EXPECT_EQ(nullptr, c->GetRequestHeader(nullptr));
        s.moreBefore = c->HasMoreEntityBody();
        // The record is shared by all the requests and the loop below appends, so the previous
        // body has to go first.
        s.body.clear();
        // Smaller than the bodies on purpose of the loop: the 11 bytes of "hello world" need at
        // least four reads, and the chunked body is read across the border between its chunks of 4
        // and 3. A result of 0 with n at 0 is the end of the body.
        char piece[3];
        int64_t n = 0;
        while (c->ReceiveRequestBody(piece, sizeof piece, &n) == 0 && n > 0)
            s.body.append(piece, size_t(n));
        s.moreAfter = c->HasMoreEntityBody();
        s.serverName = c->GetServerName() ? c->GetServerName() : "<null>";
        s.clientSockPort = ntohs(c->GetClientSockAddr()->sin_port);
        sockaddr_in local{};
        if (c->GetLocalAddress(&local) == 0)
            s.localSockPort = ntohs(local.sin_port);
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetServerName("S/1");
    Start(server, factory);

    struct Case {
        const char* request;
        const char* method;
        int type;
        int64_t contentLength;
        const char* body;
    };
    // The method text is handed on as sent, while its type ignores case and counts M-POST as POST.
    // The length is -1 both for a chunked body and for no body, so it cannot tell the two apart;
    // HasMoreEntityBody can.
    const Case cases[] = {
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml\r\nX-Custom: yes\r\nContent-Length: "
         "11\r\n\r\nhello world",
         "POST", NurbHttpServerConnection::METHOD_POST, 11, "hello world"},
        {"m-post /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
         "chunked\r\n\r\n4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n",
         "m-post", NurbHttpServerConnection::METHOD_POST, -1, "abcdefg"},
        {"get /p HTTP/1.1\r\nHost: h\r\n\r\n", "get", NurbHttpServerConnection::METHOD_GET, -1, ""},
        {"SUBSCRIBE /p HTTP/1.1\r\nHost: h\r\n\r\n", "SUBSCRIBE", NurbHttpServerConnection::METHOD_OTHER, -1,
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request);
        RawClient client;
        ASSERT_TRUE(client.Connect(port_));
        ASSERT_TRUE(client.Send(k.request));
        Reply reply;
        ASSERT_TRUE(client.ReadReply(&reply));
        std::lock_guard<std::mutex> g(s.mutex);
        EXPECT_EQ(k.method, s.method);
        EXPECT_EQ("/p", s.uri);
        EXPECT_EQ(k.type, s.type);
        EXPECT_EQ(NURB_HTTP_VERSION_1_1, s.version);
        EXPECT_EQ(k.contentLength, s.contentLength);
        EXPECT_EQ(k.body, s.body);
        EXPECT_EQ(strlen(k.body) > 0, s.moreBefore);
        EXPECT_FALSE(s.moreAfter);
        EXPECT_EQ("S/1", s.serverName);
        EXPECT_EQ(client.LocalPort(), s.clientSockPort);
        EXPECT_EQ(port_, s.localSockPort);
    }
    {
        // The inner block releases the mutex before the next exchange. The handler takes the same
        // mutex, so holding it here would block the worker and the replies would not come.
        std::lock_guard<std::mutex> g(s.mutex);
        EXPECT_EQ("<null>", s.field); // the last request had none
    }

    // A request without length has no body: the handler's read ends at once and does not
    // swallow the request that follows it on the connection.
    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    int64_t start = PirlNowMs();
    ASSERT_TRUE(
        client.Send("GET /p HTTP/1.1\r\nHost: h\r\n\r\nGET /p HTTP/1.1\r\nHost: h\r\nX-Custom: 2\r\n\r\n"));
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    ASSERT_TRUE(client.ReadReply(&reply));
    // The default receive time is 5000 ms, so a handler that waited for a body that is not there
    // would exceed this limit.
    EXPECT_LT(PirlNowMs() - start, 3000);
    std::lock_guard<std::mutex> g(s.mutex);
    // The value comes from the second request, which shows that it was parsed as a request and not
    // read as the first one's body.
    EXPECT_EQ("2", s.field);
    EXPECT_EQ("", s.body);
}

// The handler may change the times of its own connection only.
TEST_F(HttpConnectionNetTest, PerConnectionTimes)
{
    // Written on a worker thread and read by the test thread, hence atomic.
    std::atomic<int> previousKeepAlive{0};
    std::atomic<int> previousRecv{0};
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        if (strcmp(c->GetRequestPath(), "/short") == 0) {
            // Both setters return the value they replace, which shows what the connection started
            // with.
            previousKeepAlive = c->SetKeepAliveTime(300);
            previousRecv = c->SetRecvTimeout(1234);
        }
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(20000);
    Start(server, factory);

    RawClient shortened, untouched;
    ASSERT_TRUE(shortened.Connect(port_));
    ASSERT_TRUE(untouched.Connect(port_));
    Reply reply;
    ASSERT_TRUE(shortened.Send("GET /short HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(shortened.ReadReply(&reply));
    ASSERT_TRUE(untouched.Send("GET /other HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(untouched.ReadReply(&reply));
    EXPECT_EQ(20000, previousKeepAlive.load());
    // The server's receive time was not set in this test, so this is the default, while the 20000
    // above was taken over from the server.
    EXPECT_EQ(5000, previousRecv.load());
    // Far below the server's 20000 ms, so only the connection's own 300 ms can explain the close.
    // The quiet time checked next is longer than those 300 ms, so a change that leaked to the
    // other connection would show.
    EXPECT_TRUE(shortened.WaitClosed(3000));
    EXPECT_TRUE(untouched.StaysQuiet(500)) << "the other connection keeps the server's time";
}

} // namespace
