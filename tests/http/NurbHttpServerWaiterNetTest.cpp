// The HTTP server against clients that are slow, idle or many: heads are awaited without a
// worker, kept-alive clients take turns, bodies must keep coming, the hand-over has a bound,
// the waiter has a size, and the heads the standard says a server must refuse are refused.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NurbHttpServer.h"
#include "NurbHttpServerTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskStatus.h"
#include "nurbHttpServerHeadWaiter.h"
#include "nurbHttpServerMain.h"

using namespace nurbtest;

namespace
{

int openDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    while (readdir(d) != nullptr)
        ++n;
    closedir(d);
    return n;
}

// A server of nurbHttpServerMain, for the test hooks.
class MainServer
{
  public:
    explicit MainServer(TestHandlerFactory* factory) : main_(nullptr)
    {
        address_ = {"127.0.0.1", NextPort(), 256};
        param_.addresses = &address_;
        param_.addressCount = 1;
        param_.factory = factory;
    }
    ~MainServer() { Stop(); }
    nurbHttpServerParam& Param() { return param_; }
    nurbHttpServerMain& Main() { return main_; }
    unsigned short Port() const { return address_.port; }
    int Start() { return main_.StartServer(&param_); }
    void Stop()
    {
        if (!main_.IsStopped())
            main_.StopServer(true);
        main_.JoinServer();
    }

  private:
    nurbHttpServerMain main_;
    VaskServerSocketAddress address_;
    nurbHttpServerParam param_;
};

class HttpServerWaiterNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
};

const char kGet[] = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";

// 20 clients sending their heads a byte a second and 200 idle ones hold none of the two
// workers: a normal GET is answered at once, the slow ones are closed at the keep-alive
// time without an answer, and every descriptor the server used is given back.
TEST_F(HttpServerWaiterNetTest, SlowAndIdleClientsDoNotStallANormalGet)
{
    TestHandlerFactory factory;
    MainServer server(&factory);
    server.Param().minWorkers = 2;
    server.Param().maxWorkers = 2;
    server.Param().keepAliveTime = 3000;
    ASSERT_EQ(0, server.Start());
    EXPECT_GE(server.Main().GetHeadWaiter()->GetCapacity(), nurbHttpServerHeadWaiter::m_MIN_CAPACITY);
    const int baseline = openDescriptors();

    const int64_t start = PirlNowMs();
    std::vector<std::unique_ptr<RawClient>> slow, idle;
    for (int i = 0; i < 20; ++i) {
        slow.emplace_back(new RawClient());
        ASSERT_TRUE(slow.back()->Connect(server.Port()));
    }
    for (int i = 0; i < 200; ++i) {
        idle.emplace_back(new RawClient());
        ASSERT_TRUE(idle.back()->Connect(server.Port()));
    }
    std::atomic<bool> stop{false};
    std::thread dribbler([&] {
        const std::string head =
            "GET /slow HTTP/1.1\r\nHost: h\r\nX-Padding: " + std::string(40, 'p') + "\r\n\r\n";
        for (size_t at = 0; at < head.size() && !stop.load(); ++at) {
            for (auto& c : slow)
                c->Send(std::string(1, head[at]));
            for (int i = 0; i < 20 && !stop.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // all in the server's hands

    for (int probe = 0; probe < 3; ++probe) {
        RawClient normal;
        ASSERT_TRUE(normal.Connect(server.Port()));
        const int64_t sent = PirlNowMs();
        ASSERT_TRUE(normal.Send(kGet));
        Reply reply;
        ASSERT_TRUE(normal.ReadReply(&reply, 5000));
        EXPECT_EQ(200, reply.status);
        EXPECT_LT(PirlNowMs() - sent, 2000) << "probe " << probe;
    }

    for (auto& c : slow) {
        std::string extra;
        EXPECT_TRUE(c->WaitClosed(8000, &extra));
        EXPECT_EQ("", extra) << "no answer to a head that did not come in time";
    }
    const int64_t closedAfter = PirlNowMs() - start;
    EXPECT_GE(closedAfter, 2500) << "not before the keep-alive time";
    for (auto& c : idle) {
        EXPECT_TRUE(c->WaitClosed(3000));
    }
    stop = true;
    dribbler.join();
    slow.clear();
    idle.clear();
    EXPECT_TRUE(PirlWaitUntil([&] { return openDescriptors() <= baseline; }, 3000, 10))
        << openDescriptors() << " descriptors, " << baseline << " before";
    EXPECT_EQ(3, factory.requests.load());
}

// 20 kept-alive clients over 2 workers, all sending requests one after another: each
// connection is answered many times, none waits for the others to go.
TEST_F(HttpServerWaiterNetTest, KeepAliveClientsTakeTurns)
{
    TestHandlerFactory factory;
    MainServer server(&factory);
    server.Param().minWorkers = 2;
    server.Param().maxWorkers = 2;
    server.Param().keepAliveTime = 10000;
    ASSERT_EQ(0, server.Start());

    const int kClients = 20;
    std::atomic<bool> stop{false};
    std::vector<int> answers(kClients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            RawClient c;
            if (!c.Connect(server.Port()))
                return;
            while (!stop.load()) {
                Reply reply;
                if (!c.Send(kGet) || !c.ReadReply(&reply, 5000) || reply.status != 200)
                    return;
                ++answers[size_t(i)];
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    stop = true;
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_GE(answers[size_t(i)], 10) << "client " << i;
    }
}

// Reads the whole request body and answers 200 with the count, or returns the error.
int readWholeBody(NurbHttpServerConnection* c, std::atomic<int>* result, std::atomic<int64_t>* total)
{
    char buffer[4096];
    for (;;) {
        int64_t n = 0;
        int r = c->ReceiveRequestBody(buffer, sizeof buffer, &n);
        if (r != VASK_OK) {
            *result = r;
            return r;
        }
        if (n == 0)
            break;
        *total += n;
    }
    *result = VASK_OK;
    return ReplyOk(c, std::to_string(total->load()).c_str());
}

// A body dribbled a byte at a time, each well inside the receive time, ends its connection
// once it falls below the minimum rate.
TEST_F(HttpServerWaiterNetTest, DribbledBodyEndsTheConnection)
{
    std::atomic<int> result{-1};
    std::atomic<int64_t> total{0};
    TestHandlerFactory factory(
        [&](NurbHttpServerConnection* c) { return readWholeBody(c, &result, &total); });
    NurbHttpServer server(nullptr);
    server.SetRecvTimeout(1000);
    server.SetRequestHandlerFactory(&factory, false);
    const unsigned short port = NextPort();
    ASSERT_EQ(0, server.StartServer(port, "127.0.0.1", 16));

    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send("POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
    std::atomic<bool> stop{false};
    std::thread dribbler([&] {
        while (!stop.load() && client.Send("b")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const int64_t start = PirlNowMs();
    EXPECT_TRUE(client.WaitClosed(8000));
    EXPECT_LT(PirlNowMs() - start, 6000);
    stop = true;
    dribbler.join();
    EXPECT_EQ(VASK_ERR_TIMEOUT, result.load());
    EXPECT_LT(total.load(), 100);
    EXPECT_EQ(0, server.StopServer(true));
}

// 20 clients dribbling small bodies a byte at a time, reconnecting as they are cut, hold none
// of the two workers: their bodies are awaited with the heads, and a normal POST is answered
// at once.
TEST_F(HttpServerWaiterNetTest, DribbledSmallBodiesDoNotStallANormalPost)
{
    std::atomic<int> result{-1};
    std::atomic<int64_t> total{0};
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        total = 0;
        return readWholeBody(c, &result, &total);
    });
    MainServer server(&factory);
    server.Param().minWorkers = 2;
    server.Param().maxWorkers = 2;
    server.Param().recvTimeout = 1000;
    ASSERT_EQ(0, server.Start());

    std::atomic<bool> stop{false};
    std::atomic<int> cut{0};
    std::vector<std::thread> dribblers;
    for (int i = 0; i < 20; ++i) {
        dribblers.emplace_back([&] {
            while (!stop.load()) {
                RawClient c;
                if (!c.Connect(server.Port()) ||
                    !c.Send("POST /slow HTTP/1.1\r\nHost: h\r\nContent-Length: 2000\r\n\r\n")) {
                    return;
                }
                while (!stop.load() && c.Send("b")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (c.WaitClosed(0)) {
                        break;
                    }
                }
                ++cut;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // some are cut and back again

    const std::string body(1500, 'n');
    for (int probe = 0; probe < 3; ++probe) {
        RawClient normal;
        ASSERT_TRUE(normal.Connect(server.Port()));
        const int64_t sent = PirlNowMs();
        ASSERT_TRUE(normal.Send("POST /normal HTTP/1.1\r\nHost: h\r\nContent-Length: 1500\r\n\r\n" + body));
        Reply reply;
        ASSERT_TRUE(normal.ReadReply(&reply, 5000)) << "probe " << probe;
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ("1500", reply.body);
        EXPECT_LT(PirlNowMs() - sent, 2000) << "probe " << probe;
    }
    stop = true;
    for (auto& t : dribblers) {
        t.join();
    }
    EXPECT_GE(cut.load(), 20) << "the dribblers were cut";
}

// An upload throttled to a steady rate, far slower than loopback but far above the minimum,
// runs over many receive times and is not cut.
TEST_F(HttpServerWaiterNetTest, ThrottledUploadIsNotCut)
{
    std::atomic<int> result{-1};
    std::atomic<int64_t> total{0};
    TestHandlerFactory factory(
        [&](NurbHttpServerConnection* c) { return readWholeBody(c, &result, &total); });
    NurbHttpServer server(nullptr);
    server.SetRecvTimeout(300);
    server.SetRequestHandlerFactory(&factory, false);
    const unsigned short port = NextPort();
    ASSERT_EQ(0, server.StartServer(port, "127.0.0.1", 16));

    const int kPieces = 24, kPiece = 2048; // 48 KiB at 20 KiB/s: about 8 receive times
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send(
        "POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(kPieces * kPiece) + "\r\n\r\n"));
    for (int i = 0; i < kPieces; ++i) {
        ASSERT_TRUE(client.Send(std::string(kPiece, 'u')));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply, 5000));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(std::to_string(kPieces * kPiece), reply.body);
    EXPECT_EQ(VASK_OK, result.load());
    EXPECT_EQ(0, server.StopServer(true));
}

// A complete head that no worker takes within the hand-over time is answered 503 with
// "Connection: close"; the client whose request is served meanwhile is not disturbed.
TEST_F(HttpServerWaiterNetTest, HandOverHasABound)
{
    PirlLatch inHandler, release;
    TestHandlerFactory factory([&](NurbHttpServerConnection* c) {
        if (strcmp(c->GetRequestPath(), "/hold") == 0) {
            inHandler.Open();
            release.Wait(10000);
        }
        return ReplyOk(c);
    });
    MainServer server(&factory);
    server.Param().minWorkers = 1;
    server.Param().maxWorkers = 1;
    server.Param().keepAliveTime = 10000;
    server.Main().SetHandOverTimeout(800);
    ASSERT_EQ(0, server.Start());

    RawClient holder, queued;
    ASSERT_TRUE(holder.Connect(server.Port()));
    ASSERT_TRUE(holder.Send("GET /hold HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(inHandler.Wait(5000));
    ASSERT_TRUE(queued.Connect(server.Port()));
    const int64_t start = PirlNowMs();
    ASSERT_TRUE(queued.Send(kGet));
    Reply reply;
    ASSERT_TRUE(queued.ReadReply(&reply, 5000));
    const int64_t took = PirlNowMs() - start;
    EXPECT_EQ(503, reply.status);
    ASSERT_NE(nullptr, reply.Field("Connection"));
    EXPECT_STREQ("close", reply.Field("Connection"));
    EXPECT_GE(took, 600);
    EXPECT_LT(took, 4000);
    EXPECT_TRUE(queued.WaitClosed(2000));

    release.Open();
    ASSERT_TRUE(holder.ReadReply(&reply, 5000));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(1, factory.requests.load());
}

// Beyond its size the waiter closes the connection idle longest, and a new client is served.
TEST_F(HttpServerWaiterNetTest, FullWaiterClosesTheLongestIdle)
{
    TestHandlerFactory factory;
    MainServer server(&factory);
    server.Param().keepAliveTime = 20000;
    server.Main().SetWaiterCapacity(8);
    ASSERT_EQ(0, server.Start());
    EXPECT_EQ(8u, server.Main().GetHeadWaiter()->GetCapacity());

    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.emplace_back(new RawClient());
        ASSERT_TRUE(idle.back()->Connect(server.Port()));
        // The first ones stay idle longest; the later ones have sent part of a head.
        if (i >= 4) {
            ASSERT_TRUE(idle.back()->Send("GET"));
        }
        ASSERT_TRUE(PirlWaitUntil(
            [&] { return server.Main().GetHeadWaiter()->GetHeldCount() == unsigned(i + 1); }, 3000, 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RawClient next;
    ASSERT_TRUE(next.Connect(server.Port()));
    ASSERT_TRUE(next.Send(kGet));
    Reply reply;
    ASSERT_TRUE(next.ReadReply(&reply, 5000));
    EXPECT_EQ(200, reply.status);
    EXPECT_TRUE(idle[0]->WaitClosed(2000)) << "idle longest";
    for (int i = 1; i < 8; ++i) {
        EXPECT_TRUE(idle[size_t(i)]->StaysQuiet(50)) << i;
    }
}

// The refusals where the standard says a server must refuse; everything else stays lenient.
TEST_F(HttpServerWaiterNetTest, StrictHeadAnswers)
{
    struct Case {
        const char* request;
        int status;
        bool closes;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400, true},
        {"GET / HTTP/1.1\r\nHost: h\r\nX-Field\t: v\r\n\r\n", 400, true},
        {"GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", 400, true},
        {"GET / HTTP/9.9\r\nHost: h\r\n\r\n", 505, true},
        {"GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505, true},
        {"GET / HTTP/1.1\r\nHost:h\r\nX-Field:v\r\n\r\n", 200, false},
        {"GET / HTTP/1.1\r\nHost: h\r\nX-Field: v w : x\r\n\r\n", 200, false},
        {"GET / HTTP/1.0\r\n\r\n", 200, true},
    };
    TestHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, false);
    const unsigned short port = NextPort();
    ASSERT_EQ(0, server.StartServer(port, "127.0.0.1", 16));
    int served = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request);
        RawClient client;
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Send(k.request));
        Reply reply;
        ASSERT_TRUE(client.ReadReply(&reply));
        EXPECT_EQ(k.status, reply.status);
        served += k.status == 200;
        if (k.status != 200) {
            ASSERT_NE(nullptr, reply.Field("Connection"));
            EXPECT_STREQ("close", reply.Field("Connection"));
        }
        if (k.closes) {
            EXPECT_TRUE(client.WaitClosed(3000));
        } else {
            EXPECT_TRUE(client.StaysQuiet(100));
        }
    }
    EXPECT_EQ(served, factory.requests.load());
    EXPECT_EQ(0, server.StopServer(true));
}

// A kept-alive client that sends its next request in the same packet as the first (a
// pipeline) is answered twice, in order: the bytes read ahead go back with the connection.
TEST_F(HttpServerWaiterNetTest, PipelinedRequestsAreAnsweredInOrder)
{
    TestHandlerFactory factory([](NurbHttpServerConnection* c) { return ReplyOk(c, c->GetRequestPath()); });
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, false);
    const unsigned short port = NextPort();
    ASSERT_EQ(0, server.StartServer(port, "127.0.0.1", 16));
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(
        client.Send("GET /one HTTP/1.1\r\nHost: h\r\n\r\nGET /two HTTP/1.1\r\nHost: h\r\n\r\nGET /thr"));
    Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/one", reply.body);
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/two", reply.body);
    EXPECT_TRUE(client.StaysQuiet(200)) << "the third head is not complete";
    ASSERT_TRUE(client.Send("ee HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ("/three", reply.body);
    EXPECT_EQ(0, server.StopServer(true));
}

TEST(HttpServerHeadScanTest, HeadStates)
{
    struct Case {
        std::string bytes;
        nurbHttpServerHeadWaiter::HeadState state;
    };
    const Case cases[] = {
        {"", nurbHttpServerHeadWaiter::HEAD_INCOMPLETE},
        {"\r\n\r\n", nurbHttpServerHeadWaiter::HEAD_INCOMPLETE},
        {"GET / HTTP/1.1\r\nHost: h\r\n", nurbHttpServerHeadWaiter::HEAD_INCOMPLETE},
        {"GET / HTTP/1.1\n\n", nurbHttpServerHeadWaiter::HEAD_INCOMPLETE},
        {"GET / HTTP/1.1\r\n\r\n", nurbHttpServerHeadWaiter::HEAD_COMPLETE},
        {"\r\n\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\nbody", nurbHttpServerHeadWaiter::HEAD_COMPLETE},
        {"GET /" + std::string(5000, 'a'), nurbHttpServerHeadWaiter::HEAD_OVERSIZED},
        {"GET / HTTP/1.1\r\n" + std::string(70000, 'x'), nurbHttpServerHeadWaiter::HEAD_OVERSIZED},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.state,
                  nurbHttpServerHeadWaiter::ScanHead(k.bytes.data(), int32_t(k.bytes.size()), nullptr))
            << k.bytes.substr(0, 40);
    }
}

// Which bodies the waiter reads with the head: a plain Content-Length up to 64 KiB.
TEST(HttpServerHeadScanTest, BodiesReadWithTheHead)
{
    struct Case {
        const char* fields;
        int32_t body; // -1: left to the worker
    };
    const Case cases[] = {
        {"Content-Length: 10\r\n", 10},
        {"content-length:  65536 \r\n", 65536},
        {"Content-Length: 65537\r\n", -1},
        {"Content-Length: 0\r\n", -1},
        {"", -1},
        {"Content-Length: 1x\r\n", -1},
        {"Content-Length: 10\r\nContent-Length: 11\r\n", -1},
        {"Content-Length: 10\r\nContent-Length: 10\r\n", 10},
        {"Content-Length: 10\r\nTransfer-Encoding: chunked\r\n", -1},
        {"Content-Length: 10\r\nExpect: 100-continue\r\n", -1},
        {"Content-Length:\r\n 10\r\n", -1},
    };
    for (const Case& k : cases) {
        const std::string head = std::string("\r\nPOST / HTTP/1.1\r\nHost: h\r\n") + k.fields + "\r\n";
        const int32_t expected = k.body < 0 ? 0 : int32_t(head.size()) + k.body;
        EXPECT_EQ(expected, nurbHttpServerHeadWaiter::BodyEnd(head.data(), int32_t(head.size()))) << k.fields;
    }
}

} // namespace
