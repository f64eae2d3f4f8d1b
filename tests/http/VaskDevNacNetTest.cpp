// The device access control behind the real HTTP server, with a client on a second host
// (the veth peer): the client's MAC comes from the kernel's ARP entry, a new client's control
// request is denied with 403 after at most 20480 body bytes, and the connection closes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NurbHttpServer.h"
#include "NurbHttpServerConnection.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PplNetTestHooks.h"
#include "VaskDevNacAccessClassifierImpl.h"
#include "VaskDevNacImpl.h"
#include "VaskHttpAccessInfo.h"
#include "VaskStatus.h"

namespace
{

const unsigned short kHttpPort = 50080;
const unsigned short kStreamPort = 50082;
// Above the head waiter's body limit, so that the worker reads the body and the drop limit shows.
const int kBody = 80 * 1024;
const int kDropLimit = 20480;

class OkHandler : public NurbHttpServerRequestHandler
{
  public:
    explicit OkHandler(std::atomic<int>* served) : served_(served) {}
    int ProcessRequest(NurbHttpServerConnection* c) override
    {
        ++*served_;
        c->SetStatusCode(200);
        c->SetContentLength(2);
        if (c->SendResponseHeader() != 0) {
            return 1;
        }
        int64_t sent = 0;
        return c->SendResponseBody("ok", 2, &sent, true);
    }
    void Stop(bool) override {}

  private:
    std::atomic<int>* served_;
};

class OkFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    NurbHttpServerRequestHandler* CreateRequestHandler() override { return new OkHandler(&served); }
    void DestroyRequestHandler(NurbHttpServerRequestHandler* handler) override { delete handler; }
    std::atomic<int> served{0};
};

struct Notice {
    int kind;
    int allowed;
    std::string mac;
    std::string ip;
};

class RecordingObserver : public VaskDeviceObserver
{
  public:
    void Notify(__VaskAccessInfo const* info) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back({info->kind, info->allowed, info->macAddress ? info->macAddress : "-",
                            info->ipAddress ? info->ipAddress : "-"});
    }
    std::vector<Notice> Notices()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }

  private:
    std::mutex mutex_;
    std::vector<Notice> notices_;
};

// Client side, run in the peer's namespace (a forked child): plain sockets, exit codes only.
int connectTo(const std::string& address)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kHttpPort);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the reply head is complete (or the peer closes); false on time-out.
bool readHead(int fd, std::string& text, int timeoutMs)
{
    const int64_t end = PirlNowMs() + timeoutMs;
    while (text.find("\r\n\r\n") == std::string::npos) {
        int left = static_cast<int>(end - PirlNowMs());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return false;
        }
        char buffer[1024];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// True when the peer closes (orderly or by reset) within the time.
bool waitClosed(int fd, int timeoutMs)
{
    const int64_t end = PirlNowMs() + timeoutMs;
    for (;;) {
        int left = static_cast<int>(end - PirlNowMs());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return false;
        }
        char buffer[1024];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return true;
        }
    }
}

// One request, the reply's status line checked.
int simpleRequest(const std::string& server, const std::string& request, const char* statusLine)
{
    int fd = connectTo(server);
    if (fd < 0) {
        return 10;
    }
    std::string reply;
    int rc = 0;
    if (!sendAll(fd, request)) {
        rc = 11;
    } else if (!readHead(fd, reply, 5000)) {
        rc = 12;
    } else if (reply.rfind(statusLine, 0) != 0) {
        rc = 13;
    }
    close(fd);
    return rc;
}

TEST(VaskDevNacNet, NewClientOnASecondHostIsDeniedAndItsConnectionClosed)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    PplNetTestSetPingPath(""); // the ARP cache answers; no ping step

    VaskDevNacAccessClassifierImpl classifier(kHttpPort, kStreamPort);
    RecordingObserver observer;
    VaskDevNacImpl nac(classifier, &observer, 8, 8, 8, 2000, 1);
    ASSERT_TRUE(nac.IsMemoryAllocated());
    VaskCsvString interfaces(peer.LocalIf().c_str());
    ASSERT_EQ(nac.SetInterface(interfaces), VASK_OK);
    nac.SetAutoMode(false);

    OkFactory factory;
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, false);
    server.SetHttpNac(&nac);
    server.SetRecvTimeout(10000);
    ASSERT_EQ(server.StartServer(kHttpPort, peer.LocalAddr().c_str(), 8), VASK_OK);

    const std::string address = peer.LocalAddr();
    const std::string host = "Host: " + address + ":" + std::to_string(kHttpPort) + "\r\n";
    const int denied = peer.RunInPeer([&] {
        int fd = connectTo(address);
        if (fd < 0) {
            return 1;
        }
        const std::string head = "POST /control HTTP/1.1\r\n" + host +
                                 "Content-Type: text/xml\r\nContent-Length: " + std::to_string(kBody) +
                                 "\r\n\r\n";
        // One byte short of the limit: the server is still reading the body.
        if (!sendAll(fd, head + std::string(kDropLimit - 1, 'b'))) {
            return 2;
        }
        std::string reply;
        if (readHead(fd, reply, 500)) {
            return 3;
        }
        // The last byte of the limit: the answer comes without the rest of the body.
        if (!sendAll(fd, "b") || !readHead(fd, reply, 5000)) {
            return 4;
        }
        if (reply.rfind("HTTP/1.1 403 ", 0) != 0) {
            return 5;
        }
        (void)sendAll(fd, std::string(kBody - kDropLimit, 'b')); // may meet the close already
        const bool closed = waitClosed(fd, 5000);
        close(fd);
        return closed ? 0 : 6;
    });
    EXPECT_EQ(denied, 0);

    const VaskString mac(peer.PeerMac().c_str());
    EXPECT_EQ(nac.GetEntryState(mac), VASK_NAC_STATE_PENDING);
    std::vector<Notice> notices = observer.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, VASK_ACCESS_KIND_CONTROL);
    EXPECT_EQ(notices[0].allowed, 0);
    EXPECT_EQ(notices[0].mac, peer.PeerMac());
    EXPECT_EQ(notices[0].ip, peer.PeerAddr());
    EXPECT_EQ(factory.served.load(), 0);

    // A description request passes while the client is pending; once allowed, so does control.
    EXPECT_EQ(peer.RunInPeer([&] {
        return simpleRequest(address, "GET /desc.xml HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 ");
    }),
              0);
    ASSERT_EQ(nac.ChangeEntryState(mac, VASK_NAC_STATE_ALLOWED), VASK_OK);
    EXPECT_EQ(peer.RunInPeer([&] {
        return simpleRequest(address, "POST /control HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\nhi",
                             "HTTP/1.1 200 ");
    }),
              0);
    EXPECT_EQ(factory.served.load(), 2);
    EXPECT_EQ(nac.NumOfEntries(), 1);

    EXPECT_EQ(server.StopServer(true), VASK_OK);
    PplNetTestSetPingPath(nullptr);
}

// The ping step of the MAC lookup holds the lookup until the test lets it go on.
PirlLatch* gInLookup = nullptr;
PirlLatch* gLookupRelease = nullptr;

int holdLookup(const char* const*)
{
    gInLookup->Open();
    (void)gLookupRelease->Wait(10000);
    return 1; // no ping: the ARP exchange follows
}

TEST(VaskDevNacNet, MacLookupRunsWithoutTheTableMutex)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string emptyCache = std::string(PIRL_TEST_FIXTURES_DIR) + "/arp/empty.txt";
    PirlLatch inLookup, release;
    gInLookup = &inLookup;
    gLookupRelease = &release;
    PplNetTestSetArpCachePath(emptyCache.c_str());
    PplNetTestSetPingPath("ping");
    PplNetTestSetSpawnHook(holdLookup);

    VaskDevNacAccessClassifierImpl classifier(kHttpPort, kStreamPort);
    VaskDevNacImpl nac(classifier, nullptr, 8, 8, 8, 1000, 2);
    VaskCsvString interfaces(peer.LocalIf().c_str());
    ASSERT_EQ(nac.SetInterface(interfaces), VASK_OK);

    VaskHttpRequest request;
    VaskHttpResponse response;
    VaskAddress client, local;
    request.SetMethod("POST");
    request.SetURI("/control");
    client.SetIpAddress(peer.PeerAddr().c_str());
    client.SetPort(40000);
    local.SetIpAddress(peer.LocalAddr().c_str());
    local.SetPort(kHttpPort);
    VaskHttpAccessInfo info(&request, &response, &client, &local);

    std::atomic<int> result{-1};
    std::thread worker([&] { result = nac.CheckAccess(info); });
    const bool held = inLookup.Wait(5000);
    EXPECT_TRUE(held);
    if (held) {
        // Each of these takes the table mutex.
        PirlRunWithin(5000, "table operations during a MAC lookup", [&] {
            EXPECT_EQ(nac.NumOfEntries(), 0);
            EXPECT_EQ(nac.SetAutoMode(true), VASK_OK);
            EXPECT_EQ(nac.SetInterface(interfaces), VASK_OK);
        });
    }
    release.Open();
    worker.join();
    EXPECT_EQ(result.load(), VASK_ACCESS_ALLOWED);
    EXPECT_EQ(nac.GetEntryState(VaskString(peer.PeerMac().c_str())), VASK_NAC_STATE_ALLOWED);

    PplNetTestSetSpawnHook(nullptr);
    PplNetTestSetPingPath(nullptr);
    PplNetTestSetArpCachePath(nullptr);
    gInLookup = nullptr;
    gLookupRelease = nullptr;
}

} // namespace
