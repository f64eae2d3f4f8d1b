// The HTTP server on loopback with a raw scripted client: the answers the server gives
// itself, keep-alive and its limits, slow clients, worker pool attributes, start and stop,
// and the access check.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>

#include "NurbHttpServer.h"
#include "NurbHttpServerTestSupport.h"
#include "PirlLogCapture.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskHttpNacAdaptor.h"
#include "VaskStatus.h"
#include "nurbHttpServerMain.h"

using namespace nurbtest;

namespace
{

class HttpServerNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }

    void Start(NurbHttpServer& server, TestHandlerFactory& factory, bool withThread = false)
    {
        port_ = NextPort();
        server.SetRequestHandlerFactory(&factory, withThread);
        ASSERT_EQ(0, server.StartServer(port_, "127.0.0.1", 16));
    }
    // One exchange on a new connection.
    Reply Exchange(const std::string& request, bool* closed = nullptr)
    {
        RawClient client;
        EXPECT_TRUE(client.Connect(port_));
        EXPECT_TRUE(client.Send(request));
        Reply reply;
        EXPECT_TRUE(client.ReadReply(&reply)) << request;
        if (closed != nullptr)
            *closed = client.WaitClosed(3000);
        return reply;
    }

    unsigned short port_ = 0;
};

// --- Request heads the worker answers itself.

TEST_F(HttpServerNetTest, RequestHeadTable)
{
    struct Case {
        const char* request;
        int status;
        bool closes;
        const char* path; // what the handler saw, for answers it gave
        const char* query;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", 400, true, nullptr, nullptr}, // HTTP/1.1 without Host
        {"GET / HTTP/0.9\r\nHost: h\r\n\r\n", 505, true, nullptr, nullptr},
        {"GET /\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},                // two tokens
        {"GET / HTTP/1.1 extra\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr}, // four tokens
        {"OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET index.html HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET /../x HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET /a/../../x HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET /a/%2e%2e/%2e%2e/x HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET /a/..%2F..%2Fetc HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET /a%00.txt HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"GET http://h/../x HTTP/1.1\r\nHost: h\r\n\r\n", 400, true, nullptr, nullptr},
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: -5\r\n\r\n", 400, true, nullptr, nullptr},
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400, true, nullptr,
         nullptr},
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 12abc\r\n\r\n", 400, true, nullptr, nullptr},
        // A body whose end cannot be found: chunked is not the last coding, or is absent.
        {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, gzip\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
         400, true, nullptr, nullptr},
        {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: identity\r\n\r\nGET /x HTTP/1.1\r\n\r\n", 400,
         true, nullptr, nullptr},
        // Served: the path handed on is normalised, not decoded.
        {"GET /a/./b/../c?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", 200, false, "/a/c", "x=1"},
        {"GET /a/%2e%2e/b HTTP/1.1\r\nHost: h\r\n\r\n", 200, false, "/a/%2e%2e/b", "<null>"},
        {"GET http://h:80 HTTP/1.1\r\nHost: h\r\n\r\n", 200, false, "/", "<null>"},
        {"GET HTTP://h/d/e? HTTP/1.1\r\nHost: h\r\n\r\n", 200, false, "/d/e", "<null>"},
        {"GET / HTTP/1.0\r\n\r\n", 200, true, "/", "<null>"}, // HTTP/1.0 needs no Host
        // Both framings: read as chunked, and the connection then closes.
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\nabc\r\n0\r\n\r\n",
         200, true, "/p", "<null>"},
        {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 200, false, "/p",
         "<null>"},
    };
    Seen seen;
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        seen.Add(c);
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(1000);
    Start(server, factory);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request);
        size_t before = seen.Count();
        bool closed = false;
        Reply reply = Exchange(k.request, k.closes ? &closed : nullptr);
        EXPECT_EQ(k.status, reply.status);
        ASSERT_NE(nullptr, reply.Field("Connection"));
        EXPECT_STREQ(k.closes ? "close" : "Keep-Alive", reply.Field("Connection"));
        if (k.closes) {
            EXPECT_TRUE(closed);
        }
        if (k.path != nullptr) {
            ASSERT_EQ(before + 1, seen.Count());
            std::lock_guard<std::mutex> g(seen.mutex);
            EXPECT_EQ(k.path, seen.paths.back());
            EXPECT_EQ(k.query, seen.queries.back());
        } else {
            EXPECT_EQ(before, seen.Count()) << "the handler must not see it";
        }
    }
}

// A head whose field lines were dropped (past the parsed 8 KiB, or over 300 fields) may have lost
// its Content-Length: it is served, and the connection then closes, so its body is never
// read as a next request.
TEST_F(HttpServerNetTest, HeadWithDroppedFieldsEndsTheConnection)
{
    std::string filler;
    for (int i = 0; i < 200; ++i)
        filler += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
    std::string fields; // more than the 300 fields a head holds, within 8 KiB
    for (int i = 0; i < 310; ++i)
        fields += "F" + std::to_string(i) + ": v\r\n";
    const std::string cases[] = {
        "POST /p HTTP/1.1\r\nHost: h\r\n" + filler + "Content-Length: 16\r\n\r\nGET /x HTTP/1.1\r\n",
        "POST /p HTTP/1.1\r\nHost: h\r\n" + fields + "Content-Length: 16\r\n\r\nGET /x HTTP/1.1\r\n",
    };
    Seen seen;
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        seen.Add(c);
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(1000);
    Start(server, factory);
    for (const std::string& request : cases) {
        size_t before = seen.Count();
        bool closed = false;
        Reply reply = Exchange(request, &closed);
        EXPECT_EQ(200, reply.status);
        ASSERT_NE(nullptr, reply.Field("Connection"));
        EXPECT_STREQ("close", reply.Field("Connection"));
        EXPECT_TRUE(closed);
        EXPECT_EQ(before + 1, seen.Count()) << "the body must not be served as a request";
    }
}

// A head line longer than the line reader takes, and a head far beyond the head cap.
TEST_F(HttpServerNetTest, OversizedHeadsAreRefused)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    Start(server, factory);
    {
        bool closed = false;
        Reply reply = Exchange("GET /" + std::string(5000, 'a') + " HTTP/1.1\r\nHost: h\r\n\r\n", &closed);
        EXPECT_EQ(500, reply.status);
        EXPECT_TRUE(closed);
    }
    {
        std::string head = "GET / HTTP/1.1\r\nHost: h\r\n";
        for (int i = 0; i < 2000; ++i)
            head += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
        head += "\r\n";
        RawClient client;
        ASSERT_TRUE(client.Connect(port_));
        client.Send(head); // the server may close before all of it went out
        Reply reply;
        if (client.ReadReply(&reply)) {
            EXPECT_EQ(400, reply.status);
        }
        EXPECT_TRUE(client.WaitClosed(5000));
    }
    EXPECT_EQ(0, factory.requests.load());
}

// --- Keep-alive.

TEST_F(HttpServerNetTest, IdleClientIsDroppedAfterKeepAliveTime)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(800);
    Start(server, factory);

    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    int64_t start = PirlNowMs();
    std::string extra;
    ASSERT_TRUE(client.WaitClosed(5000, &extra));
    int64_t took = PirlNowMs() - start;
    EXPECT_GE(took, 500);
    EXPECT_EQ("", extra) << "dropped without an answer";

    // The same after a first request: the wait for the next head has the same limit.
    ASSERT_TRUE(client.Connect(port_));
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ(200, reply.status);
    start = PirlNowMs();
    ASSERT_TRUE(client.WaitClosed(5000, &extra));
    EXPECT_GE(PirlNowMs() - start, 500);
    EXPECT_EQ("", extra);
}

// A client dribbling its head one byte at a time is dropped once the keep-alive time has
// passed; it holds no worker meanwhile, so the only worker serves the next client at once.
TEST_F(HttpServerNetTest, SlowClientIsDroppedAndTheNextIsServed)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(1500);
    server.SetWorkerThreadAttr(1, 1, -1, -1, -1);
    Start(server, factory);

    RawClient slow;
    ASSERT_TRUE(slow.Connect(port_));
    std::atomic<bool> stopDribble{false};
    std::thread dribbler([&] {
        const std::string head =
            "GET /slow HTTP/1.1\r\nHost: h\r\nX-Padding: " + std::string(200, 'p') + "\r\n\r\n";
        for (char ch : head) {
            if (stopDribble.load() || !slow.Send(std::string(1, ch)))
                return;
            for (int i = 0; i < 5 && !stopDribble.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a byte each 250 ms
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int64_t start = PirlNowMs();
    RawClient next;
    ASSERT_TRUE(next.Connect(port_));
    ASSERT_TRUE(next.Send("GET /next HTTP/1.1\r\nHost: h\r\n\r\n"));
    Reply reply;
    ASSERT_TRUE(next.ReadReply(&reply, 10000));
    EXPECT_EQ(200, reply.status);
    EXPECT_LT(PirlNowMs() - start, 1000) << "served while the slow client still dribbles";

    std::string extra;
    EXPECT_TRUE(slow.WaitClosed(3000, &extra));
    EXPECT_EQ("", extra) << "the slow client gets no answer";
    stopDribble = true;
    dribbler.join();
    EXPECT_EQ(1, factory.requests.load());
}

TEST_F(HttpServerNetTest, ConnectionIsReusedOnHttp11)
{
    Seen seen;
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        seen.Add(c);
        return ReplyOk(c, c->GetRequestPath());
    });
    NurbHttpServer server(nullptr);
    Start(server, factory);

    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    // One after another, then two in one write, then a body the handler does not read
    // followed by another request: the leftover body is dropped, not taken as a request.
    ASSERT_TRUE(client.Send("GET /one HTTP/1.1\r\nHost: h\r\n\r\n"));
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/one", reply.body);
    EXPECT_STREQ("Keep-Alive", reply.Field("Connection"));
    ASSERT_TRUE(client.Send("GET /two HTTP/1.1\r\nHost: h\r\n\r\nGET /three HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/two", reply.body);
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/three", reply.body);
    ASSERT_TRUE(client.Send("POST /four HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\nGET /x HTTP"));
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/four", reply.body);
    ASSERT_TRUE(client.Send("GET /five HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "3\r\nabc\r\n0\r\n\r\nGET /six HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/five", reply.body);
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/six", reply.body);
    EXPECT_TRUE(client.StaysQuiet(100));

    std::lock_guard<std::mutex> g(seen.mutex);
    EXPECT_EQ(6u, seen.paths.size());
    const std::vector<int> methods = {1, 1, 1, 3, 1, 1}; // no byte of a body joined the next request line
    EXPECT_EQ(methods, seen.methodTypes);
    EXPECT_EQ(client.LocalPort(), seen.clientPort);
    EXPECT_EQ("127.0.0.1", seen.clientIp);
    EXPECT_EQ("127.0.0.1", seen.localIp);
    EXPECT_EQ(port_, seen.localPort);
}

TEST_F(HttpServerNetTest, HandlerDecidesTheEndOfTheConnection)
{
    struct Case {
        const char* path;
        const char* connection; // the reply's Connection field
        bool closes;
    };
    const Case cases[] = {
        {"/keep", "Keep-Alive", false}, {"/close", "close", true}, // the handler set "close"
        {"/CLOSE", "CLOSE", true},                                 // compared ignoring case
        {"/fail", "Keep-Alive", true}, // the handler returned non-zero after its reply
        {"/silent", nullptr, true},    // no reply at all
    };
    TestHandlerFactory factory([](NurbHttpServerConnection* c) {
        std::string path = c->GetRequestPath();
        if (path == "/close")
            c->SetConnectionClose();
        if (path == "/CLOSE")
            c->SetResponseHeader("Connection", "CLOSE");
        if (path == "/silent")
            return 0;
        int r = ReplyOk(c);
        return path == "/fail" ? 7 : r;
    });
    NurbHttpServer server(nullptr);
    Start(server, factory);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        RawClient client;
        ASSERT_TRUE(client.Connect(port_));
        ASSERT_TRUE(client.Send(std::string("GET ") + k.path + " HTTP/1.1\r\nHost: h\r\n\r\n"));
        if (k.connection != nullptr) {
            Reply reply;
            ASSERT_TRUE(client.ReadReply(&reply));
            EXPECT_STREQ(k.connection, reply.Field("Connection"));
        }
        if (k.closes) {
            std::string extra;
            EXPECT_TRUE(client.WaitClosed(3000, &extra));
            EXPECT_EQ("", extra);
        } else {
            EXPECT_TRUE(client.StaysQuiet(300));
        }
    }
}

// A client that dribbles a long body the handler did not read cannot hold the worker: the
// rest of the body is dropped within the receive time, then the connection is closed and
// the only worker serves the next client.
TEST_F(HttpServerNetTest, DribbledLeftoverBodyDoesNotHoldTheWorker)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetRecvTimeout(1000);
    server.SetKeepAliveTime(20000);
    server.SetWorkerThreadAttr(1, 1, -1, -1, -1);
    Start(server, factory);

    RawClient slow;
    ASSERT_TRUE(slow.Connect(port_));
    ASSERT_TRUE(slow.Send("POST /ignored HTTP/1.1\r\nHost: h\r\nContent-Length: 100000000\r\n\r\n"));
    Reply reply;
    ASSERT_TRUE(slow.ReadReply(&reply));
    EXPECT_EQ(200, reply.status);
    std::atomic<bool> stopDribble{false};
    std::thread dribbler([&] {
        while (!stopDribble.load() && slow.Send("b")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well inside the receive time
        }
    });
    RawClient next;
    ASSERT_TRUE(next.Connect(port_));
    ASSERT_TRUE(next.Send("GET /next HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_TRUE(next.ReadReply(&reply, 8000));
    EXPECT_EQ(200, reply.status);
    EXPECT_TRUE(slow.WaitClosed(3000));
    stopDribble = true;
    dribbler.join();
    EXPECT_EQ(2, factory.requests.load());
}

// --- Start, stop and the worker pool.

TEST_F(HttpServerNetTest, StartAndStopStates)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    EXPECT_EQ(VASK_ERR_STATE, server.StopServer(false));
    EXPECT_EQ(VASK_ERR_INVALID, server.StartServer(NextPort(), "127.0.0.1", 4)) << "no factory";
    EXPECT_FALSE(server.IsRunning());
    Start(server, factory);
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(VASK_ERR_STATE, server.StartServer(NextPort(), "127.0.0.1", 4));
    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status);
    EXPECT_EQ(0, server.StopServer(false));
    EXPECT_EQ(VASK_ERR_STATE, server.StopServer(false));
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(factory.created.load(), factory.destroyed.load());
    RawClient refused;
    EXPECT_FALSE(refused.Connect(port_)) << "nothing listens after the stop";

    // Started again on the same port, with a bad address text, and on a port in use.
    EXPECT_EQ(0, server.StartServer(port_, "127.0.0.1", 4));
    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status);
    NurbHttpServer second(nullptr);
    second.SetRequestHandlerFactory(&factory, false);
    EXPECT_EQ(VASK_ERR_BIND, second.StartServer(NextPort(), "127.0.0.1.5", 4));
    EXPECT_EQ(VASK_ERR_BIND, second.StartServer(port_, "127.0.0.1", 4));
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(0, server.StopServer(true));
}

TEST_F(HttpServerNetTest, ParameterRecordIsValidated)
{
    TestHandlerFactory factory;
    const NurbServerSocketAddress address = {"127.0.0.1", NextPort(), 4};
    struct Case {
        const char* what;
        unsigned int minWorkers, maxWorkers;
        bool withAddress, withFactory;
        int result;
    };
    const Case cases[] = {
        {"min 2 max 1", 2, 1, true, true, VASK_ERR_INVALID},
        {"max 0", 0, 0, true, true, VASK_ERR_INVALID},
        {"no address", 1, 5, false, true, VASK_ERR_INVALID},
        {"no factory", 1, 5, true, false, VASK_ERR_INVALID},
        {"min 0 max 1", 0, 1, true, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        nurbHttpServerParam param;
        param.addresses = k.withAddress ? &address : nullptr;
        param.addressCount = k.withAddress ? 1 : 0;
        param.factory = k.withFactory ? &factory : nullptr;
        param.minWorkers = k.minWorkers;
        param.maxWorkers = k.maxWorkers;
        nurbHttpServerMain main(nullptr);
        EXPECT_EQ(k.result, main.StartServer(&param));
        EXPECT_EQ(k.result == 0, main.IsRunning());
        if (k.result == 0) {
            EXPECT_EQ(VASK_ERR_STATE, main.StartServer(&param));
            main.StopServer(false);
            main.JoinServer();
            EXPECT_TRUE(main.IsStopped());
        }
    }
    // Through the facade as well.
    NurbHttpServer server(nullptr);
    server.SetWorkerThreadAttr(2, 1, -1, -1, -1);
    server.SetRequestHandlerFactory(&factory, true);
    EXPECT_EQ(VASK_ERR_INVALID, server.StartServer(NextPort(), "127.0.0.1", 4));
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(0, factory.created.load());
}

TEST_F(HttpServerNetTest, IdleWorkerEndsAndANewOneServesTheNextConnection)
{
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetWorkerThreadAttr(0, 1, 2000, -1, -1);
    Start(server, factory);
    EXPECT_EQ(0u, server.GetWorkerThreadCount());

    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n").status);
    EXPECT_EQ(1u, server.GetWorkerThreadCount());
    EXPECT_EQ(1, factory.created.load()) << "the handler comes with the worker's first connection";
    // Still there well inside the idle time, gone after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(1u, server.GetWorkerThreadCount());
    EXPECT_TRUE(PirlWaitUntil([&] { return server.GetWorkerThreadCount() == 0; }, 5000, 20));
    EXPECT_TRUE(PirlWaitUntil([&] { return factory.destroyed.load() == 1; }, 2000, 10));

    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n").status);
    EXPECT_EQ(2, factory.created.load());
    EXPECT_EQ(0, server.StopServer(false));
    EXPECT_EQ(2, factory.destroyed.load());
}

// A worker made for a connection it has already taken, whose handler cannot be made, closes
// that connection instead of leaving it open; once the factory recovers, clients are served.
TEST_F(HttpServerNetTest, FailedHandlerCreationClosesTheConnection)
{
    class FlakyFactory : public TestHandlerFactory
    {
      public:
        std::atomic<int> failures{2};
        NurbHttpServerRequestHandler* CreateRequestHandler() override
        {
            if (failures.fetch_sub(1) > 0)
                return nullptr;
            return TestHandlerFactory::CreateRequestHandler();
        }
    } factory;
    NurbHttpServer server(nullptr);
    server.SetWorkerThreadAttr(0, 1, -1, -1, -1);
    Start(server, factory);
    for (int i = 0; i < 2; ++i) {
        RawClient client;
        ASSERT_TRUE(client.Connect(port_));
        ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
        std::string extra;
        EXPECT_TRUE(client.WaitClosed(5000, &extra)) << i;
        EXPECT_EQ("", extra);
    }
    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status);
    EXPECT_EQ(1, factory.created.load());
    EXPECT_EQ(0, server.StopServer(false));
    EXPECT_EQ(1, factory.destroyed.load());
}

TEST_F(HttpServerNetTest, CoreWorkersDoNotEndAndHandlersComeWithTheirThreads)
{
    // Handlers stay busy until three are inside at once.
    std::atomic<int> inside{0};
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        inside++;
        PirlWaitUntil([&] { return inside.load() >= 3; }, 3000, 5);
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetWorkerThreadAttr(2, 3, -1, -1, -1);
    Start(server, factory, true);
    EXPECT_EQ(2, factory.created.load()) << "created with the threads";
    EXPECT_EQ(2u, server.GetWorkerThreadCount());
    // Three busy connections at once make a third worker, which stays (idle -1). A
    // connection takes a worker once its request head is complete.
    RawClient a, b, c;
    ASSERT_TRUE(a.Connect(port_));
    ASSERT_TRUE(b.Connect(port_));
    ASSERT_TRUE(c.Connect(port_));
    for (RawClient* client : {&a, &b, &c}) {
        ASSERT_TRUE(client->Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
    }
    EXPECT_TRUE(PirlWaitUntil([&] { return server.GetWorkerThreadCount() == 3; }, 3000, 10));
    for (RawClient* client : {&a, &b, &c}) {
        Reply reply;
        ASSERT_TRUE(client->ReadReply(&reply));
        EXPECT_EQ(200, reply.status);
        client->Close();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(3u, server.GetWorkerThreadCount());
    EXPECT_EQ(0, server.StopServer(false));
    EXPECT_EQ(3, factory.destroyed.load());
}

// StopServer(true) ends a worker whose handler waits on the network, within about a second
// (the socket's polling slice), and ends idle keep-alive connections as well.
TEST_F(HttpServerNetTest, StopWithTrueEndsBusyWorkersQuickly)
{
    std::atomic<int> bodyResult{0};
    PirlLatch inHandler;
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        inHandler.Open();
        char buffer[64];
        int64_t n = 0;
        bodyResult = c->ReceiveRequestBody(buffer, sizeof buffer, &n); // the body never comes
        return bodyResult.load();
    });
    NurbHttpServer server(nullptr);
    server.SetRecvTimeout(30000);
    server.SetKeepAliveTime(30000);
    Start(server, factory);

    RawClient busy, idle;
    ASSERT_TRUE(busy.Connect(port_));
    // A body too large for the head waiter: the worker waits for it.
    ASSERT_TRUE(busy.Send("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
    ASSERT_TRUE(inHandler.Wait(5000));
    ASSERT_TRUE(idle.Connect(port_)); // waits for its head without a worker

    int64_t start = PirlNowMs();
    PirlRunWithin(10000, "StopServer(true)", [&] { EXPECT_EQ(0, server.StopServer(true)); });
    int64_t took = PirlNowMs() - start;
    EXPECT_LT(took, 3000) << "about one polling slice, with margin";
    EXPECT_EQ(VASK_ERR_CANCELLED, bodyResult.load());
    EXPECT_EQ(1, factory.stopsNow.load()) << "the busy handler was told";
    EXPECT_TRUE(busy.WaitClosed(2000));
    EXPECT_TRUE(idle.WaitClosed(2000));
}

// A stop that comes while a worker is still being made for a connection it has taken (its
// handler is made then) reaches it all the same: the connection is not served, and the stop
// does not wait for a handler that blocks.
TEST_F(HttpServerNetTest, StopWhileAWorkerIsBeingMadeForAConnection)
{
    PirlLatch creating, release;
    class SlowFactory : public TestHandlerFactory
    {
      public:
        SlowFactory(PirlLatch* creating, PirlLatch* release, HandlerFn fn)
            : TestHandlerFactory(std::move(fn)), creating_(creating), release_(release)
        {
        }
        NurbHttpServerRequestHandler* CreateRequestHandler() override
        {
            creating_->Open();
            release_->Wait(10000);
            return TestHandlerFactory::CreateRequestHandler();
        }

      private:
        PirlLatch* creating_;
        PirlLatch* release_;
    } factory(&creating, &release, [](NurbHttpServerConnection* c) {
        char buffer[64];
        int64_t n = 0;
        return c->ReceiveRequestBody(buffer, sizeof buffer, &n); // the body never comes
    });
    NurbHttpServer server(nullptr);
    server.SetRecvTimeout(8000);
    server.SetKeepAliveTime(8000);
    Start(server, factory);

    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    // A body too large for the head waiter: the connection goes to a worker without it.
    ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
    ASSERT_TRUE(creating.Wait(5000));
    int64_t start = PirlNowMs();
    std::thread stopper([&] { EXPECT_EQ(0, server.StopServer(true)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the pool has been told by now
    release.Open();
    stopper.join();
    EXPECT_LT(PirlNowMs() - start, 4000) << "not the receive time of the handler";
    EXPECT_EQ(0, factory.requests.load());
    std::string extra;
    EXPECT_TRUE(client.WaitClosed(2000, &extra));
    EXPECT_EQ("", extra);
}

// StopServer(false) lets a busy handler finish its reply; idle connections end at once.
TEST_F(HttpServerNetTest, StopWithFalseLetsTheHandlerFinish)
{
    PirlLatch inHandler;
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        inHandler.Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return ReplyOk(c);
    });
    NurbHttpServer server(nullptr);
    server.SetKeepAliveTime(30000);
    Start(server, factory);
    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(inHandler.Wait(5000));
    std::thread stopper([&] { EXPECT_EQ(0, server.StopServer(false)); });
    Reply reply;
    EXPECT_TRUE(client.ReadReply(&reply, 5000));
    EXPECT_EQ(200, reply.status);
    EXPECT_TRUE(client.WaitClosed(3000)) << "no further request after a stop";
    stopper.join();
    EXPECT_EQ(1, factory.stops.load());
    EXPECT_EQ(0, factory.stopsNow.load());
}

// --- The access check.

// Set by the test between requests and read on worker threads: atomics, since the order
// between them runs through the sockets, which a race detector cannot see.
class ScriptedNac : public VaskHttpNac
{
  public:
    std::atomic<int> result{VASK_ACCESS_ALLOWED};
    std::atomic<int> status{-1}; // set on a denial when not -1
    std::atomic<int> dropLimit{-1};
    std::atomic<bool> answers{false}; // marks the response as sent
    std::atomic<int> calls{0};

    int CheckAccess(VaskHttpAccessInfo& info) override
    {
        calls++;
        {
            std::lock_guard<std::mutex> g(mutex_);
            clientIp_ =
                info.GetClientAddress()->GetIpAddress() ? info.GetClientAddress()->GetIpAddress() : "";
            localIp_ = info.GetLocalAddress()->GetIpAddress() ? info.GetLocalAddress()->GetIpAddress() : "";
        }
        info.SetMacAddress("02:00:00:00:00:09");
        if (status.load() >= 0)
            info.GetResponse()->SetStatusCode(status.load());
        info.SetBodyDropLimit(dropLimit.load());
        info.SetResponseSent(answers.load());
        return result.load();
    }
    std::string ClientIp()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return clientIp_;
    }
    std::string LocalIp()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return localIp_;
    }

  private:
    std::mutex mutex_;
    std::string clientIp_, localIp_;
};

TEST_F(HttpServerNetTest, AccessCheckFailsClosed)
{
    struct Case {
        const char* what;
        int result;
        int status;
        bool answers;
        int expectStatus; // -1: nothing is sent
        bool served;
    };
    const Case cases[] = {
        {"allowed", VASK_ACCESS_ALLOWED, -1, false, 200, true},
        {"denied", VASK_ERR_ACCESS_DENIED, -1, false, 403, false},
        {"denied with own status", VASK_ERR_ACCESS_DENIED, 404, false, 404, false},
        {"denied and answered", VASK_ERR_ACCESS_DENIED, -1, true, -1, false},
        {"unexpected code", 1234, -1, false, 403, false},
        {"success code", 0, -1, false, 403, false},
        {"other error", VASK_ERR_FAILURE, -1, false, 403, false},
    };
    Seen seen;
    TestHandlerFactory factory([&seen](NurbHttpServerConnection* c) {
        seen.Add(c);
        return ReplyOk(c);
    });
    ScriptedNac nac;
    NurbHttpServer server(nullptr);
    server.SetHttpNac(&nac);
    Start(server, factory);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PirlLogCapture log;
        nac.result = k.result;
        nac.status = k.status;
        nac.answers = k.answers;
        size_t before = seen.Count();
        RawClient client;
        ASSERT_TRUE(client.Connect(port_));
        ASSERT_TRUE(client.Send("GET /d HTTP/1.1\r\nHost: h\r\n\r\n"));
        if (k.expectStatus >= 0) {
            Reply reply;
            ASSERT_TRUE(client.ReadReply(&reply));
            EXPECT_EQ(k.expectStatus, reply.status);
            EXPECT_STREQ(k.served ? "Keep-Alive" : "close", reply.Field("Connection"));
        }
        if (k.served) {
            EXPECT_TRUE(client.StaysQuiet(200));
            ASSERT_EQ(before + 1, seen.Count());
            std::lock_guard<std::mutex> g(seen.mutex);
            EXPECT_EQ("02:00:00:00:00:09", seen.mac) << "the MAC the check found reaches the handler";
        } else {
            std::string extra;
            EXPECT_TRUE(client.WaitClosed(3000, &extra));
            EXPECT_EQ("", extra);
            EXPECT_EQ(before, seen.Count());
        }
        bool unexpected = k.result != VASK_ACCESS_ALLOWED && k.result != VASK_ERR_ACCESS_DENIED;
        EXPECT_EQ(unexpected, log.Contains("access control returned " + std::to_string(k.result)));
    }
    EXPECT_EQ("127.0.0.1", nac.ClientIp());
    EXPECT_EQ("127.0.0.1", nac.LocalIp());
}

// After a denial the body is dropped up to the access control's limit and no further: a
// client that sent only that much of a longer body gets its answer without waiting.
TEST_F(HttpServerNetTest, DeniedBodyIsDroppedUpToTheLimit)
{
    TestHandlerFactory factory;
    ScriptedNac nac;
    nac.result = VASK_ERR_ACCESS_DENIED;
    nac.dropLimit = 20480;
    NurbHttpServer server(nullptr);
    server.SetHttpNac(&nac);
    server.SetRecvTimeout(20000);
    Start(server, factory);

    RawClient client;
    ASSERT_TRUE(client.Connect(port_));
    // Longer than the head waiter reads ahead: the worker's access check drops it.
    ASSERT_TRUE(client.Send("POST /ctl HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
    ASSERT_TRUE(client.Send(std::string(20480, 'b')));
    int64_t start = PirlNowMs();
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply, 10000));
    EXPECT_EQ(403, reply.status);
    EXPECT_LT(PirlNowMs() - start, 5000) << "the server did not wait for the rest of the body";
    EXPECT_TRUE(client.WaitClosed(3000));

    // Without a limit the whole body is read first.
    nac.dropLimit = -1;
    ASSERT_TRUE(client.Connect(port_));
    ASSERT_TRUE(client.Send("POST /ctl HTTP/1.1\r\nHost: h\r\nContent-Length: 9000\r\n\r\n" +
                            std::string(8000, 'b')));
    EXPECT_TRUE(client.StaysQuiet(600)) << "still reading the body";
    ASSERT_TRUE(client.Send(std::string(1000, 'b')));
    ASSERT_TRUE(client.ReadReply(&reply, 5000));
    EXPECT_EQ(403, reply.status);
    EXPECT_EQ(0, factory.requests.load());
}

TEST_F(HttpServerNetTest, AdaptorForwardsToTheCurrentAccessControl)
{
    TestHandlerFactory factory;
    ScriptedNac deny;
    deny.result = VASK_ERR_ACCESS_DENIED;
    VaskHttpNacAdaptor adaptor;
    NurbHttpServer server(nullptr);
    server.SetHttpNac(&adaptor);
    Start(server, factory);
    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status) << "none inside: allowed";
    adaptor.SetHttpNac(&deny);
    EXPECT_EQ(403, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status);
    adaptor.SetHttpNac(nullptr);
    EXPECT_EQ(200, Exchange("GET / HTTP/1.1\r\nHost: h\r\n\r\n").status);
    EXPECT_EQ(1, deny.calls.load());
}

} // namespace
