// Listening on several addresses and accepting from whichever is ready.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "PirlVethPeer.h"
#include "VaskServerSocket.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"

namespace
{

int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// True when a plain socket can bind ip:port: nobody holds it. With listen, the socket uses
// SO_REUSEADDR and listens, which connections left in TIME_WAIT do not prevent, but another
// listener does.
bool CanBind(const char* ip, int port, bool listen = false)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    if (listen)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listen || ::listen(fd, 1) == 0);
    close(fd);
    return ok;
}

int ConnectTo(const char* ip, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(VaskServerSocketNet, AcceptTakesTheReadyListenerOfTwo)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    VaskServerSocketAddress addrs[] = {{"127.0.0.1", 0, 4}, {"127.0.0.2", 0, 4}};
    VaskServerSocket server;
    ASSERT_EQ(VASK_OK, server.Start(addrs, 2));
    ASSERT_EQ(2u, server.GetCount());
    int port1 = BoundPort(server.GetSocket(0));
    int port2 = BoundPort(server.GetSocket(1));

    int accepted = 7;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, server.Accept(&accepted, nullptr, 200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(-1, accepted);

    // The second listener only.
    int c2 = ConnectTo("127.0.0.2", port2);
    ASSERT_GE(c2, 0);
    sockaddr_in peer{};
    ASSERT_EQ(VASK_OK, server.Accept(&accepted, &peer, 5000));
    sockaddr_in local{};
    socklen_t n = sizeof local;
    getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &n);
    EXPECT_EQ(inet_addr("127.0.0.2"), local.sin_addr.s_addr);
    sockaddr_in c2local{};
    n = sizeof c2local;
    getsockname(c2, reinterpret_cast<sockaddr*>(&c2local), &n);
    EXPECT_EQ(c2local.sin_port, peer.sin_port);
    EXPECT_EQ(AF_INET, peer.sin_family);

    // The accepted descriptor works under a socket object.
    VaskTcpSocket conn(100);
    conn.SetSocket(accepted);
    ASSERT_EQ(3, write(c2, "abc", 3));
    char buf[4];
    int64_t got = 0;
    EXPECT_EQ(VASK_OK, conn.ReceiveWithTimeout(buf, sizeof buf, &got, 2000));
    EXPECT_EQ(3, got);
    conn.CloseSocket();

    // Then the first, with a null peer pointer.
    int c1 = ConnectTo("127.0.0.1", port1);
    ASSERT_GE(c1, 0);
    ASSERT_EQ(VASK_OK, server.Accept(&accepted, nullptr, 5000));
    n = sizeof local;
    getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &n);
    EXPECT_EQ(inet_addr("127.0.0.1"), local.sin_addr.s_addr);
    close(accepted);
    close(c1);
    close(c2);

    EXPECT_FALSE(CanBind("127.0.0.1", port1, true));
    server.Close();
    EXPECT_EQ(0u, server.GetCount());
    EXPECT_TRUE(CanBind("127.0.0.1", port1, true));
    EXPECT_TRUE(CanBind("127.0.0.2", port2, true));
    EXPECT_EQ(VASK_ERR_SELECT, server.Accept(&accepted, nullptr, 0));
}

TEST(VaskServerSocketNet, FailedStartClosesEverySocketItOpened)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    // A port for the first address that is free now.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a));
    int port = BoundPort(probe);
    close(probe);

    // Second address taken by a listener of its own.
    int busy = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(busy, 1));
    int busyPort = BoundPort(busy);

    struct Case {
        const char* second;
        uint16_t secondPort;
        int result;
    };
    const Case cases[] = {
        {"not-an-address", 0, VASK_ERR_BIND},
        {"127.0.0.256", 0, VASK_ERR_BIND},
        {"127.0.0.1", uint16_t(busyPort), VASK_ERR_BIND},
        {"198.51.100.1", 0, VASK_ERR_BIND}, // not a local address
    };
    for (const Case& c : cases) {
        VaskServerSocketAddress addrs[] = {{"127.0.0.1", uint16_t(port), 4}, {c.second, c.secondPort, 4}};
        VaskServerSocket server;
        EXPECT_EQ(c.result, server.Start(addrs, 2)) << c.second;
        EXPECT_EQ(0u, server.GetCount());
        EXPECT_EQ(-1, server.GetSocket(0));
        EXPECT_TRUE(CanBind("127.0.0.1", port)) << c.second;
    }
    close(busy);

    // Started again on the same port after the failures, and the any address.
    VaskServerSocketAddress again[] = {{"127.0.0.1", uint16_t(port), 4}, {nullptr, 0, 4}};
    VaskServerSocket server;
    ASSERT_EQ(VASK_OK, server.Start(again, 2));
    int c = ConnectTo("127.0.0.3", BoundPort(server.GetSocket(1)));
    ASSERT_GE(c, 0);
    int accepted = -1;
    EXPECT_EQ(VASK_OK, server.Accept(&accepted, nullptr, 5000));
    close(accepted);
    close(c);
    // The destructor closes what is still held.
}
