// Socket wrappers on real loopback sockets inside the private namespace: TCP life cycle,
// close-on-exec descriptors, peer close, SIGPIPE, descriptors above 1024, multicast joins
// and host-name resolution.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PirlVethPeer.h"
#include "PplInet.h"
#include "PplSocket.h"

namespace
{

// These tests drive the socket wrappers against real kernel sockets and check both the status and
// the out-parameters of the calls. TcpPair builds a listener, a client and an accepted server
// socket on one thread, and its destructor closes whatever is still open. The other tests open
// their own sockets, because they need a non-blocking connect, a high descriptor number or a
// multicast join. Each test first requires the private network namespace, so ports and addresses
// do not meet those of the host. Loopback supplies the addresses, and port 0 lets the kernel
// choose a free port that is then read back.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool CloseOnExec(int fd)
{
    return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

// A listening TCP socket on 127.0.0.1 with an ephemeral port, and a connected pair.
struct TcpPair {
    // The value -1 means not open, and the destructor skips it. A test that closes one of these
    // itself must set it back to -1, or the number would be closed twice and could by then belong
    // to another descriptor.
    int listener = -1, client = -1, server = -1;
    uint16_t port = 0;

    // Connecting before accepting works on a single thread because the kernel completes the
    // handshake for a listening socket and queues the connection. An ASSERT in here only leaves
    // this method, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open()
    {
        ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &listener));
        sockaddr_in a = Loopback(0);
        ASSERT_EQ(PPL_STATUS_OK, PplBind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
        ASSERT_EQ(PPL_STATUS_OK, PplListen(listener, 4));
        socklen_t len = sizeof a;
        // Binding to port 0 made the kernel pick a port; this call writes it into the address,
        // which the connect below then uses.
        ASSERT_EQ(PPL_STATUS_OK, PplGetSockName(listener, reinterpret_cast<sockaddr*>(&a), &len));
        port = ntohs(a.sin_port);
        ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &client));
        ASSERT_EQ(PPL_STATUS_OK, PplConnect(client, reinterpret_cast<sockaddr*>(&a), sizeof a));
        sockaddr_in peer{};
        // The length is both input and output, so it is set again before each call that fills an
        // address.
        len = sizeof peer;
        ASSERT_EQ(PPL_STATUS_OK, PplAccept(listener, reinterpret_cast<sockaddr*>(&peer), &len, &server));
        EXPECT_EQ(htonl(INADDR_LOOPBACK), peer.sin_addr.s_addr);
    }
    ~TcpPair()
    {
        for (int fd : {listener, client, server}) {
            if (fd >= 0) {
                PplSocketClose(fd);
            }
        }
    }
};

TEST(PplSocketNet, TcpRoundTripWithCloseOnExecDescriptors)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    TcpPair t;
    ASSERT_NO_FATAL_FAILURE(t.Open());
    EXPECT_TRUE(CloseOnExec(t.listener));
    EXPECT_TRUE(CloseOnExec(t.client));
    EXPECT_TRUE(CloseOnExec(t.server));

    size_t sent = 0, received = 0;
    ASSERT_EQ(PPL_STATUS_OK, PplSend(t.client, "hello", 5, &sent));
    EXPECT_EQ(5u, sent);
    // The zeroed buffer supplies the terminator that EXPECT_STREQ needs, since only the 5 letters
    // are sent.
    char buf[16] = {};
    ASSERT_EQ(PPL_STATUS_OK, PplRecv(t.server, buf, sizeof buf, &received));
    EXPECT_EQ(5u, received);
    EXPECT_STREQ("hello", buf);

    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    ASSERT_EQ(PPL_STATUS_OK, PplGetPeerName(t.client, reinterpret_cast<sockaddr*>(&peer), &len));
    EXPECT_EQ(t.port, ntohs(peer.sin_port));

    int on = 1, value = 0;
    socklen_t vlen = sizeof value;
    EXPECT_EQ(PPL_STATUS_OK, PplSetSockOpt(t.server, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on));
    EXPECT_EQ(PPL_STATUS_OK, PplGetSockOpt(t.server, SOL_SOCKET, SO_KEEPALIVE, &value, &vlen));
    EXPECT_EQ(1, value);
}

TEST(PplSocketNet, RecvAfterPeerClosedGivesZeroCount)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    TcpPair t;
    ASSERT_NO_FATAL_FAILURE(t.Open());
    ASSERT_EQ(PPL_STATUS_OK, PplSocketClose(t.client));
    t.client = -1;
    char buf[8];
    // The count starts at 99 so that a zero can only come from the call. End of stream is reported
    // as success with zero bytes, not as an error.
    size_t received = 99;
    EXPECT_EQ(PPL_STATUS_OK, PplRecv(t.server, buf, sizeof buf, &received));
    EXPECT_EQ(0u, received);
}

TEST(PplSocketNet, SendToClosedPeerFailsWithoutSigpipe)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    TcpPair t;
    ASSERT_NO_FATAL_FAILURE(t.Open());
    ASSERT_EQ(PPL_STATUS_OK, PplSocketClose(t.server));
    t.server = -1;
    // The first sends may still be accepted locally; the reset then makes a later one fail.
    // With SIGPIPE at its default action the process would die here.
    PplStatus status = PPL_STATUS_OK;
    size_t sent = 0;
    // At most 200 tries with 5 ms pauses, so about one second for the reset to arrive before the
    // test gives up.
    for (int i = 0; i < 200 && status == PPL_STATUS_OK; ++i) {
        status = PplSend(t.client, "x", 1, &sent);
        if (status == PPL_STATUS_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Which error shows up depends on timing: in the socket error table EPIPE maps to CLOSED and
    // ECONNRESET to FAILURE. The earlier successful sends set the count to 1, so the zero checked
    // next shows that a failing send clears it.
    EXPECT_TRUE(status == PPL_STATUS_CLOSED || status == PPL_STATUS_FAILURE) << status;
    EXPECT_EQ(0u, sent);
}

TEST(PplSocketNet, ConnectAndBindFailuresAreMapped)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    TcpPair t;
    ASSERT_NO_FATAL_FAILURE(t.Open());

    int other = -1;
    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &other));
    sockaddr_in taken = Loopback(t.port);
    // The listener still holds this port, so the bind fails with EADDRINUSE, which maps to
    // NOT_PERMITTED.
    EXPECT_EQ(PPL_STATUS_NOT_PERMITTED, PplBind(other, reinterpret_cast<sockaddr*>(&taken), sizeof taken));
    PplSocketClose(other);

    // A port nobody listens on: the listener's port once the listener is gone.
    ASSERT_EQ(PPL_STATUS_OK, PplSocketClose(t.listener));
    t.listener = -1;
    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &other));
    // The address still carries the old port. The refused connection, ECONNREFUSED, maps to
    // CLOSED.
    EXPECT_EQ(PPL_STATUS_CLOSED, PplConnect(other, reinterpret_cast<sockaddr*>(&taken), sizeof taken));
    PplSocketClose(other);
}

TEST(PplSocketNet, NonBlockingConnectReportsProgress)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    int listener = -1, client = -1;
    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &listener));
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(PPL_STATUS_OK, PplBind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(PPL_STATUS_OK, PplListen(listener, 4));
    socklen_t len = sizeof a;
    ASSERT_EQ(PPL_STATUS_OK, PplGetSockName(listener, reinterpret_cast<sockaddr*>(&a), &len));

    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_STREAM, 0, &client));
    ASSERT_EQ(PPL_STATUS_OK, PplSocketSetNonBlocking(client));
    EXPECT_TRUE(fcntl(client, F_GETFL) & O_NONBLOCK);
    PplStatus status = PplConnect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // A loopback connection may be complete before the call returns, so immediate success is as
    // valid as progress.
    ASSERT_TRUE(status == PPL_STATUS_OK || status == PPL_STATUS_IN_PROGRESS) << status;
    struct pollfd p = {client, POLLOUT, 0};
    // A connecting socket becomes writable when the attempt ends, whether it succeeded or failed.
    // SO_ERROR has to be read afterwards to learn which; 0 means connected.
    ASSERT_EQ(PPL_STATUS_OK, PplPoll(&p, 1, 10000));
    int error = -1;
    socklen_t elen = sizeof error;
    ASSERT_EQ(PPL_STATUS_OK, PplGetSockOpt(client, SOL_SOCKET, SO_ERROR, &error, &elen));
    EXPECT_EQ(0, error);

    // Nothing to accept yet on a second, non-blocking listener: would block.
    ASSERT_EQ(PPL_STATUS_OK, PplSocketSetNonBlocking(listener));
    int accepted = -1;
    // This takes the one queued connection, that of the client above. The queue is then empty, and
    // the next accept on the same listener would wait forever if it were blocking.
    ASSERT_EQ(PPL_STATUS_OK, PplAccept(listener, nullptr, nullptr, &accepted));
    // The 7 shows that a failed accept overwrites the out-parameter with -1.
    int none = 7;
    EXPECT_EQ(PPL_STATUS_WOULD_BLOCK, PplAccept(listener, nullptr, nullptr, &none));
    EXPECT_EQ(-1, none);
    PplSocketClose(accepted);
    PplSocketClose(client);
    PplSocketClose(listener);
}

TEST(PplSocketNet, DescriptorAbove1024Works)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    // Above 1024, the usual size of an fd_set, where select can no longer be used but poll can.
    const int kHigh = 1500;
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    // Descriptor numbers run from 0 to the limit minus 1, so number 1500 needs a limit of at least
    // 1501. A hard limit of exactly 1500 therefore skips the test.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max <= static_cast<rlim_t>(kHigh)) {
        GTEST_SKIP() << "descriptor limit too low";
    }
    rlimit raised = saved;
    if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur <= static_cast<rlim_t>(kHigh)) {
        // Only the soft limit is raised, to 1501; staying within the hard limit needs no
        // privilege.
        raised.rlim_cur = kHigh + 1;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &raised));
    }

    int receiver = -1, sender = -1;
    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &receiver));
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(PPL_STATUS_OK, PplBind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a));
    socklen_t len = sizeof a;
    ASSERT_EQ(PPL_STATUS_OK, PplGetSockName(receiver, reinterpret_cast<sockaddr*>(&a), &len));
    // The socket gets a second descriptor at exactly 1500. Closing the first one leaves the socket
    // open and bound through the copy.
    ASSERT_EQ(kHigh, dup2(receiver, kHigh));
    close(receiver);

    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &sender));
    struct pollfd p = {kHigh, POLLIN, 0};
    // Nothing has been sent yet, so a zero-time poll must report a time-out; this proves that the
    // later readiness comes from the datagram.
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, PplPoll(&p, 1, 0));
    size_t sent = 0;
    ASSERT_EQ(PPL_STATUS_OK, PplSendTo(sender, "ping", 4, reinterpret_cast<sockaddr*>(&a), sizeof a, &sent));
    EXPECT_EQ(4u, sent);
    p.revents = 0;
    ASSERT_EQ(PPL_STATUS_OK, PplPoll(&p, 1, 10000));
    EXPECT_TRUE(p.revents & POLLIN);
    char buf[8] = {};
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    size_t received = 0;
    ASSERT_EQ(PPL_STATUS_OK,
              PplRecvFrom(kHigh, buf, sizeof buf, reinterpret_cast<sockaddr*>(&from), &flen, &received));
    EXPECT_EQ(4u, received);
    EXPECT_STREQ("ping", buf);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), from.sin_addr.s_addr);

    EXPECT_EQ(PPL_STATUS_OK, PplSocketClose(kHigh));
    PplSocketClose(sender);
    // The limit belongs to the whole process, so it is put back for the tests that follow.
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(PplSocketNet, JoinsMulticastGroupOnInterfaceAddress)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    // The interface has to be up before its local address can name it in the joins below.
    ASSERT_TRUE(peer.Up()) << peer.Error();
    int s = -1;
    ASSERT_EQ(PPL_STATUS_OK, PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &s));
    EXPECT_EQ(PPL_STATUS_OK, PplSocketAddMembership(s, "239.255.255.250", peer.LocalAddr().c_str()));
    // The same group twice on the same interface: the kernel refuses (EADDRINUSE).
    EXPECT_EQ(PPL_STATUS_NOT_PERMITTED,
              PplSocketAddMembership(s, "239.255.255.250", peer.LocalAddr().c_str()));
    // A unicast group.
    EXPECT_EQ(PPL_STATUS_INVALID, PplSocketAddMembership(s, "198.18.0.2", peer.LocalAddr().c_str()));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSocketAddMembership(s, "239.255.255.250", "not-an-address"));
    PplSocketClose(s);
}

TEST(PplInetNet, GetHostByNameResolvesLocalNames)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    struct Case {
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"}, {"198.18.0.9", "198.18.0.9"}};
    // Numeric texts must come back as the same address without depending on the host table.
    for (const Case& c : cases) {
        // "localhost" resolves only where the system's host table names it.
        if (strcmp(c.name, "localhost") == 0 && gethostbyname("localhost") == nullptr) {
            continue;
        }
        uint32_t out = 0;
        ASSERT_EQ(PPL_STATUS_OK, PplGetHostByName(c.name, &out)) << c.name;
        in_addr a;
        // The result is stored unconverted, so it is expected in network byte order, as inet_ntoa
        // needs it.
        a.s_addr = out;
        EXPECT_STREQ(c.address, inet_ntoa(a)) << c.name;
    }
    uint32_t out = 0;
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetHostByName(nullptr, &out));
}

} // namespace
