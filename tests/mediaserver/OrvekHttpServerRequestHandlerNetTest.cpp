// Streaming request dispatch on loopback: the content path handed to the factory, paths
// refused before it, the statuses the stream handler leaves to the dispatcher, and the
// connection slots of concurrent streams.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Orvek.h"
#include "OrvekConnectionList.h"
#include "OrvekHttpServerRequestHandler.h"
#include "OrvekStreamingTestSupport.h"
#include "PirlScriptedContentHandler.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"

using namespace orvektest;

namespace
{

// Sends raw requests to a streaming server whose content comes from a scripted factory, and checks
// what the dispatcher does around that content. A test sets the script first, starts a local
// server on the shared factory, and then reads the reply as well as whether the connection closed.
// The factory's record shows which paths got through to it. The path check is also tested
// directly, without a server.
class RequestDispatchNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    PirlScriptedContentFactory factory_;
};

TEST(RequestPathTest, DecodedPathMustStayUnderTheRoot)
{
    struct Case {
        const char* path;
        bool safe;
    };
    // Escapes are decoded before the depth is judged. "/a/%2e%2e/b" goes down one level and back
    // up, ending at the root, and passes; a second %2e%2e would climb above it and is refused. An
    // encoded slash counts as a separator too, so "/a/..%2f..%2fetc" fails the same way.
    const Case cases[] = {
        {"/a/b.mpg", true},   {"/a/%2e%2e/b", true},
        {"/%2e%2e/x", false}, {"/a/%2e%2e/%2e%2e/x", false},
        {"/a%00b", false},    {"/a/..%2f..%2fetc", false},
        {"/%2E%2E", false},   {"/a%zz/../../x", true}, // decoding stops at the bad escape
        {"/a%2", true},       {"relative", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, OrvekHttpServerRequestHandler::IsSafeRequestPath(c.path)) << c.path;
}

TEST_F(RequestDispatchNetTest, RefusedPathsNeverReachTheFactory)
{
    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_));
    for (const char* path : {"/../etc/passwd", "/%2e%2e/x", "/a/%2e%2e/%2e%2e/x", "/a%00b"}) {
        bool closed = false;
        nurbtest::Reply reply = Exchange(server.Port(), Get(path), &closed);
        EXPECT_EQ(400, reply.status) << path;
        EXPECT_TRUE(closed) << path;
    }
    // Checked after all the requests, so a single handler created for any of the paths fails the
    // test.
    EXPECT_EQ(0, factory_.record.created.load());
}

TEST_F(RequestDispatchNetTest, QueryReachesTheFactoryVerbatim)
{
    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_));
    EXPECT_EQ(200, Exchange(server.Port(), Get("/a?x=1%21y")).status);
    EXPECT_EQ(200, Exchange(server.Port(), Get("/dir/b.mp3")).status);
    // The factory's record is filled while the server handles requests, so it is read under its
    // mutex.
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    ASSERT_EQ(2u, factory_.record.paths.size());
    // "/srv" is the default root of ServerOptions. The query stays attached and %21 is not
    // decoded.
    EXPECT_EQ("/srv/a?x=1%21y", factory_.record.paths[0]);
    EXPECT_EQ("/srv/dir/b.mp3", factory_.record.paths[1]);
}

TEST_F(RequestDispatchNetTest, StatusesLeftToTheDispatcher)
{
    struct Case {
        const char* what;
        int openResult;
        const char* fields;
        int status;
    };
    // The scripted content is 1000 bytes long, so its last offset is 999 and a range from 1000
    // cannot be met. An Open result that is an HTTP status, such as 404, is sent as it is, while
    // 2000 is none and becomes 500.
    const Case cases[] = {
        {"range past the end", 0, "Range: bytes=1000-\r\n", 416},
        {"library code from Open", 2000, "", 500},
        {"status from Open", 404, "", 404},
    };
    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_));
    for (const Case& c : cases) {
        // A fresh script for each case, so nothing carries over from the one before.
        PirlContentScript s;
        s.openResult = c.openResult;
        factory_.Set(s);
        bool closed = false;
        nurbtest::Reply reply = Exchange(server.Port(), Get("/a", c.fields), &closed);
        EXPECT_EQ(c.status, reply.status) << c.what;
        EXPECT_STREQ("close", reply.Field("Connection")) << c.what;
        // The field must appear once, not be added by two layers.
        EXPECT_EQ(1, reply.Count("Connection")) << c.what;
        EXPECT_TRUE(closed) << c.what;
    }
}

TEST_F(RequestDispatchNetTest, AbandonedResponseOnlyCloses)
{
    PirlContentScript s;
    s.transferType = 1001;
    s.shortBy = 400; // the content ends short of its Content-Length
    factory_.Set(s);
    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_));
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Send(Get("/a")));
    std::string all;
    // Reads until the server closes, because the announced length is never reached and a normal
    // reply read would wait for the rest.
    ASSERT_TRUE(client.WaitClosed(5000, &all));
    EXPECT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(std::string::npos, all.find("HTTP/1.1", 1)); // no second status line
    EXPECT_NE(std::string::npos, all.find("Content-Length: 1000\r\n"));
    // The 4 is the blank line's CRLF CRLF after the header. What remains is the body: 1000
    // announced - 400 short = 600 bytes.
    EXPECT_EQ(600u, all.size() - all.find("\r\n\r\n") - 4);
}

TEST_F(RequestDispatchNetTest, NoFactoryAnswers500AndCloses)
{
    StreamingServer server;
    // Starting without a factory succeeds; the lack of one shows only when a request comes in.
    ASSERT_EQ(0, server.Start(nullptr));
    bool closed = false;
    nurbtest::Reply reply = Exchange(server.Port(), Get("/a"), &closed);
    EXPECT_EQ(500, reply.status);
    EXPECT_STREQ("close", reply.Field("Connection"));
    EXPECT_TRUE(closed);
}

TEST_F(RequestDispatchNetTest, NinthConcurrentStreamIsServedUnrecorded)
{
    PirlLatch gate;
    PirlContentScript s;
    std::atomic<int> reading{0};
    // Each stream stops at its first piece until the gate opens, which keeps all nine in progress
    // at once. The wait is bounded, so a failed test still ends.
    s.onRead = [&](int piece) {
        if (piece == 0) {
            reading++;
            gate.Wait(20000);
        }
    };
    factory_.Set(s);
    ServerOptions o;
    // Nine streams block at the same time, more than the default of 8 workers.
    o.maxWorkers = 10;
    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_, o));

    const int kStreams = 9;
    std::vector<std::thread> clients;
    // Sized up front, so each thread writes its own element without a lock and nothing is moved
    // meanwhile.
    std::vector<nurbtest::Reply> replies(kStreams);
    for (int i = 0; i < kStreams; ++i) {
        clients.emplace_back([&, i] {
            nurbtest::RawClient client;
            if (client.Connect(server.Port()) && client.Send(Get("/item" + std::to_string(i))))
                client.ReadReply(&replies[size_t(i)], 20000);
        });
    }
    // EXPECT and not ASSERT: an early return would destroy threads that are still joinable, which
    // terminates the program. The gate must open and the joins must run even after a failure.
    EXPECT_TRUE(PirlWaitUntil([&] { return reading.load() == kStreams; }, 10000));
    OrvekConnectionList* list = Orvek::GetInstance()->GetConnectionList();
    // Nine streams are being read, yet the list stays at its maximum. The replies checked below
    // show that the stream without a slot is still served in full.
    EXPECT_EQ(OrvekConnectionList::m_MAX_CONNECTIONS, list->GetNumOfConnections());
    gate.Open();
    for (auto& t : clients)
        t.join();
    for (const auto& r : replies) {
        EXPECT_EQ(200, r.status);
        EXPECT_EQ(std::string(1000, 'x'), r.body);
    }
    // A client can have its whole reply before the server has dropped the connection from the
    // list, so the count is polled.
    EXPECT_TRUE(PirlWaitUntil([&] { return list->GetNumOfConnections() == 0; }, 5000));
}

} // namespace
