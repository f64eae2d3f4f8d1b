// The streaming server's set-up on loopback: start, stop and restart on new addresses, the
// singleton's one configuration, the netmask lookup and the device information it sends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Orvek.h"
#include "OrvekInit.h"
#include "OrvekStatus.h"
#include "OrvekStreamingTestSupport.h"
#include "PirlScriptedContentHandler.h"
#include "PirlVethPeer.h"
#include "VaskImsSSLauncher.h"
#include "VaskStatus.h"

using namespace orvektest;

namespace
{

// Starts real streaming servers on loopback and judges them by the replies they give, the paths
// they ask the content factory for, and the process-wide Orvek singleton. A successful start
// creates that singleton and a stop must clear it, so servers in one test run one after the other
// unless the refusal of a second is the point. TearDown demands that no instance is left behind by
// any test. The last test needs no server and checks the launcher base's address list alone.
class StreamingServerNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    // Runs after the locals of the test body are destroyed, so a test that ends with its server
    // running relies on the StreamingServer destructor to clear the singleton.
    void TearDown() override { ASSERT_EQ(nullptr, Orvek::GetInstance()); }

    // A completed connect is the whole probe; no request is sent, so the factory's record is not
    // touched.
    bool Listens(unsigned short port)
    {
        nurbtest::RawClient client;
        return client.Connect(port);
    }

    // Shared by all servers of one test, so its record of paths runs on across a restart. As a
    // fixture member it outlives the servers in the test body.
    PirlScriptedContentFactory factory_;
};

TEST_F(StreamingServerNetTest, RestartListensOnlyOnTheNewPort)
{
    StreamingServer first;
    ASSERT_EQ(0, first.Start(&factory_));
    unsigned short oldPort = first.Port();
    nurbtest::Reply reply = Exchange(oldPort, Get("/a.mpg"));
    EXPECT_EQ(200, reply.status);
    first.Stop();
    EXPECT_EQ(nullptr, Orvek::GetInstance());

    ServerOptions o;
    o.root = "/other";
    StreamingServer second;
    ASSERT_EQ(0, second.Start(&factory_, o));
    EXPECT_FALSE(Listens(oldPort));
    reply = Exchange(second.Port(), Get("/b.mpg"));
    EXPECT_EQ(200, reply.status);
    // The second server is still running, hence the lock. The guard is declared after the server
    // and so is released before the server is destroyed.
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    // One path per request from both servers: the first under the default root, /srv, the second
    // under /other, which shows that the restart took the new options.
    ASSERT_EQ(2u, factory_.record.paths.size());
    EXPECT_EQ("/srv/a.mpg", factory_.record.paths[0]);
    EXPECT_EQ("/other/b.mpg", factory_.record.paths[1]);
}

TEST_F(StreamingServerNetTest, PortInUseFailsAndLeavesNothing)
{
    unsigned short port = nurbtest::NextPort();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(fd, 1));

    StreamingServer server;
    EXPECT_EQ(VASK_ERR_FAILURE, server.Start(&factory_, ServerOptions(), port));
    EXPECT_FALSE(server.Get()->IsInitialized());
    EXPECT_EQ(nullptr, Orvek::GetInstance());
    // After a failed start the object counts as not initialised, so a later Start or Stop on it
    // fails too instead of acting on a half-built server.
    EXPECT_EQ(VASK_ERR_FAILURE, server.Get()->Start());
    EXPECT_EQ(VASK_ERR_FAILURE, server.Get()->Stop());
    close(fd);
}

TEST_F(StreamingServerNetTest, FailedStopStillDestroysTheSingleton)
{
    VaskImsStreamingServer never;
    EXPECT_EQ(VASK_ERR_FAILURE, never.Stop());

    StreamingServer server;
    ASSERT_EQ(0, server.Start(&factory_));
    // The server already stopped underneath: the launcher's stop fails, yet forgets it all.
    ASSERT_EQ(ORVEK_OK, server.Get()->GetOrvek()->StopHttpServer());
    EXPECT_EQ(VASK_ERR_FAILURE, server.Get()->Stop());
    EXPECT_EQ(nullptr, Orvek::GetInstance());

    // A different root shows that nothing of the old configuration survived the failed stop: a
    // leftover would give /srv/x, not /new/x.
    ServerOptions o;
    o.root = "/new";
    StreamingServer next;
    ASSERT_EQ(0, next.Start(&factory_, o));
    EXPECT_EQ(200, Exchange(next.Port(), Get("/x")).status);
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    EXPECT_EQ("/new/x", factory_.record.paths.back());
}

TEST_F(StreamingServerNetTest, SecondConfigurationIsRefused)
{
    StreamingServer first;
    ASSERT_EQ(0, first.Start(&factory_));
    // Kept for comparison: neither refused attempt below may replace the running instance.
    Orvek* singleton = Orvek::GetInstance();

    ServerOptions o;
    o.root = "/second";
    StreamingServer second;
    EXPECT_EQ(VASK_ERR_FAILURE, second.Start(&factory_, o)); // its configuration is freed (ASan)
    EXPECT_FALSE(second.Get()->IsInitialized());
    EXPECT_EQ(singleton, Orvek::GetInstance());

    OrvekInit* other = new OrvekInit(nullptr);
    EXPECT_EQ(singleton, Orvek::Init(other)); // not taken over
    // Init handed back the existing instance and left this object with its caller, who must free
    // it.
    delete other;

    // Stopping the refused server must not take down the one that owns the singleton; the next
    // request to the first server proves it.
    second.Stop();
    EXPECT_EQ(200, Exchange(first.Port(), Get("/still")).status);
}

TEST_F(StreamingServerNetTest, NetmaskLookupAndInterface)
{
    // The same address stands twice with different masks to show which entry is used, and the
    // third entry has no mask at all.
    OrvekHttpServerAddress addresses[] = {
        {const_cast<char*>("10.0.0.1"), const_cast<char*>("255.255.255.0"), 9000, 5},
        {const_cast<char*>("10.0.0.1"), const_cast<char*>("255.0.0.0"), 9000, 5},
        {const_cast<char*>("10.0.0.2"), nullptr, 9000, 5},
    };
    OrvekHttpServerParam param{};
    param.addresses = addresses;
    param.count = 3;
    OrvekInit init(nullptr);
    ASSERT_EQ(0, init.SetHttpServerParam(&param));
    // The parameters can be set just once; even the same values are refused the second time.
    EXPECT_EQ(ORVEK_ERR_FAILURE, init.SetHttpServerParam(&param));
    EXPECT_EQ(9000, init.GetHttpPort());

    // The buffer starts with text so that the checks can tell an emptied result from an untouched
    // one. An address without a mask fails just like an unknown address, and both leave an empty
    // string.
    char out[30] = "junk";
    EXPECT_EQ(0, init.GetNetmask("10.0.0.1", out, int(sizeof out)));
    EXPECT_STREQ("255.0.0.0", out); // the last match wins
    EXPECT_EQ(ORVEK_ERR_FAILURE, init.GetNetmask("10.0.0.2", out, int(sizeof out)));
    EXPECT_STREQ("", out);
    strcpy(out, "junk");
    EXPECT_EQ(ORVEK_ERR_FAILURE, init.GetNetmask("10.0.0.9", out, int(sizeof out)));
    EXPECT_STREQ("", out);

    EXPECT_EQ(0, init.SetInterface(""));
    EXPECT_STREQ("eth0", init.GetInterface());
    // Like the server parameters, the interface is accepted once and refused after that.
    EXPECT_EQ(ORVEK_ERR_FAILURE, init.SetInterface(""));
    // This overload is given no size, so the caller must bring enough room: a port has at most
    // five digits plus the terminator.
    char port[9];
    EXPECT_EQ(0, init.GetHttpPort(port));
    EXPECT_STREQ("9000", port);
}

TEST_F(StreamingServerNetTest, LongNetmaskIsCutToAnAddressText)
{
    StreamingServer server;
    ServerOptions o;
    // The first 15 characters are the longest dotted IPv4 text, and just these may be kept. The
    // output buffer below holds 64, so the cut is not made by its size.
    o.netmask = "255.255.255.255xxxxxxxxxxxxxxxxxxxxxxxxxx";
    ASSERT_EQ(0, server.Start(&factory_, o));
    char out[64];
    ASSERT_EQ(0, Orvek::GetInstance()->GetDevInit()->GetNetmask("127.0.0.1", out, int(sizeof out)));
    EXPECT_STREQ("255.255.255.255", out);
}

TEST_F(StreamingServerNetTest, DeviceInformationIsCopiedPerStart)
{
    auto make = [](const char* text) {
        char* p = new char[strlen(text) + 1];
        strcpy(p, text);
        return p;
    };
    // Two rounds, because a copy left over from the first server would show ModelOne in the second
    // server's header.
    for (const char* model : {"ModelOne", "ModelTwo"}) {
        PometDeviceInformation info;
        info.av = make("1.0");
        info.cn = make("Maker");
        info.mn = make(model);
        info.mv = make("2.0");
        info.pa = make("Unit");
        ServerOptions o;
        o.info = &info;
        StreamingServer server;
        ASSERT_EQ(0, server.Start(&factory_, o));
        // The application replaces its strings while the server runs.
        for (char* p : {info.av, info.cn, info.mn, info.mv, info.pa}) {
            // Overwriting before the delete exposes a kept pointer: the header would then show Z's
            // or freed memory in place of the model name.
            memset(p, 'Z', strlen(p));
            delete[] p;
        }
        nurbtest::Reply reply = Exchange(server.Port(), Get("/a"));
        // Checked first, since strstr must not be given a null pointer.
        ASSERT_NE(nullptr, reply.Field("X-AV-Server-Info"));
        EXPECT_NE(nullptr, strstr(reply.Field("X-AV-Server-Info"), model)) << reply.Field("X-AV-Server-Info");
    }
}

TEST(StreamingLauncherTest, AddressListCopiesEveryEntryWithOnePort)
{
    // The stubs only make the abstract base concrete, so that its SetIpAddressList can run without
    // a server.
    class Launcher : public VaskImsSSLauncher
    {
      public:
        int Init(const char*, const char*, const char*, const char*, const PometDeviceInformation*,
                 const char*, VaskHttpNac*) override
        {
            return 0;
        }
        int Start(const VaskImsNwAddress*, unsigned int) override { return 0; }
        int Stop() override { return 0; }
    } launcher;
    char ip1[] = "10.0.0.1";
    char mask1[] = "255.0.0.0";
    char ip2[] = "10.0.0.2";
    // The entries' own ports, 1 and 2, are to be replaced by the port passed to the call, so both
    // copies end with 8200.
    VaskImsNwAddress list[] = {{ip1, mask1, 1}, {ip2, nullptr, 2}};
    const VaskImsNwAddress* copy = launcher.SetIpAddressList(list, 2, 8200);
    ASSERT_NE(nullptr, copy);
    // Changes the source after the call: the copy must hold its own text, not the caller's
    // pointer. A missing mask stays null in the copy.
    ip1[0] = 'X';
    EXPECT_STREQ("10.0.0.1", copy[0].ipAddress);
    EXPECT_STREQ("255.0.0.0", copy[0].netmask);
    EXPECT_EQ(nullptr, copy[1].netmask);
    EXPECT_EQ(8200u, copy[0].port);
    EXPECT_EQ(8200u, copy[1].port);
    EXPECT_EQ(2u, launcher.GetIpAddressCount());
    EXPECT_NE(nullptr, launcher.SetIpAddressList(list, 1, 1)); // the first list is freed (ASan)
}

} // namespace
