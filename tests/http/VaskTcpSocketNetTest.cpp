// The TCP socket objects over real descriptors: loopback connections and socketpairs with
// a scripted peer, the veth fixture for an address that does not answer, and descriptor
// numbers above 1024.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PirlVethPeer.h"
#include "PplTestHooks.h"
#include "VaskServerSocket.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"
#include "nurbTcpSocket.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Runs the socket objects against real descriptors and checks the status, the byte count and often
// the elapsed time of a wait. A test hands one descriptor to a socket object, whose CloseSocket
// ends it, and plays the peer on the other, often from a second thread that has to be joined
// before its results are read. Lower time limits show that a call really waited, and the wide
// upper ones allow for a loaded machine. The tick clock hook and the descriptor limit are shared
// by the whole process, so a test that changes them affects what runs after it.
int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Counts processor time of the calling thread alone. A wait that sleeps adds almost nothing to it,
// while a loop that spins adds about as much as the wall clock, so both readings must come from
// the thread that waits.
int64_t ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Two connected ends. The destructor closes b but not a, because a test gives a to a socket
// object. A test that closes b itself must set it to -1, or the destructor would close that number
// again, perhaps after it was reused.
struct Pair {
    int a = -1;
    int b = -1;
    // socketpair fills two ints starting at a, so b has to stay declared directly after it.
    Pair() { EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, &a)); }
    ~Pair()
    {
        if (b >= 0)
            close(b);
    }
};

// A loopback listener on an ephemeral port; Port() tells which.
struct Listener {
    int fd = -1;
    explicit Listener(const char* ip = "127.0.0.1")
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        // The port was left at zero, so the kernel picks a free one, which Port() then reads back.
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
        // The kernel completes connections into this queue by itself, so a test can connect first
        // and call AcceptOne afterwards on the same thread.
        EXPECT_EQ(0, listen(fd, 8));
    }
    ~Listener()
    {
        if (fd >= 0)
            close(fd);
    }
    int Port() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    int AcceptOne() const { return accept(fd, nullptr, nullptr); }
};

// The listener closes on return, so connecting to the port is refused from then on. Nothing
// reserves the number, and another socket could still take it.
int FreePort()
{
    Listener l;
    int port = l.Port();
    return port;
}

// Fills the socket's send path until a non-blocking send would block.
size_t FillSendBuffer(int fd)
{
    // The old flags are put back at the end, so a blocking socket is blocking again for the code
    // under test.
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::vector<char> chunk(65536, 'f');
    size_t total = 0;
    for (;;) {
        ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        total += size_t(n);
    }
    fcntl(fd, F_SETFL, flags);
    return total;
}

// Raises the soft limit and never lowers it. It stops at the hard limit without reporting that, so
// a caller that needs the full number must check the descriptors it gets.
void RaiseDescriptorLimit(rlim_t want)
{
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < want) {
        lim.rlim_cur = want < lim.rlim_max ? want : lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// Occupies every free descriptor number below `above`, so that the next socket the code
// under test opens gets a number of at least `above`.
struct LowDescriptorFiller {
    std::vector<int> fds;
    explicit LowDescriptorFiller(int above)
    {
        // The 256 extra leave room for the descriptors a test opens after the numbers below
        // `above` are used up.
        RaiseDescriptorLimit(rlim_t(above) + 256);
        for (;;) {
            int fd = open("/dev/null", O_RDONLY);
            if (fd < 0)
                break;
            // open returns the lowest free number, so a result of `above` or more means that
            // nothing lower is free. Closing it makes it available to the next socket.
            if (fd >= above) {
                close(fd);
                break;
            }
            fds.push_back(fd);
        }
    }
    ~LowDescriptorFiller()
    {
        for (int fd : fds)
            close(fd);
    }
};

// Atomic because one thread steps the time back while another reads it inside a wait.
std::atomic<int64_t> g_fakeUs{0};
PplStatus FakeTick(PplTime* now)
{
    int64_t us = g_fakeUs.load();
    now->sec = us / 1000000;
    now->usec = us % 1000000;
    return PPL_STATUS_OK;
}

} // namespace

TEST(VaskTcpSocketNet, TimeoutZeroGives2006AfterOneWaitThatDoesNotBlock)
{
    Pair p;
    VaskTcpSocket s(1000);
    s.SetSocket(p.a);
    char buf[8];
    // A nonzero start value shows that the call itself writes 0 when it times out.
    int64_t n = 7;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.ReceiveWithTimeout(buf, sizeof buf, &n, 0));
    EXPECT_EQ(0, n);
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.IsReadable(0));
    // Both calls together must end sooner than a single 1000 ms slice, so a zero timeout must not
    // be rounded up to one.
    EXPECT_LT(MsSince(start), 1000);

    ASSERT_EQ(3, write(p.b, "abc", 3));
    EXPECT_EQ(VASK_OK, s.IsReadable(0));
    EXPECT_EQ(VASK_OK, s.ReceiveWithTimeout(buf, sizeof buf, &n, 0));
    EXPECT_EQ(3, n);
    EXPECT_EQ(VASK_OK, s.IsWritable(0, true));
    EXPECT_EQ(VASK_OK, s.CloseSocket());
    EXPECT_EQ(-1, s.GetSocket());
}

TEST(VaskTcpSocketNet, ReceiveTakesWhatArrivedAndThePeersCloseGives2110)
{
    Pair p;
    VaskTcpSocket s(100);
    s.SetSocket(p.a);
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        (void)!write(p.b, "hello", 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        close(p.b);
        p.b = -1;
    });
    // Smaller than the five bytes sent: the first receive takes "hel", and the second finds "lo"
    // already waiting and returns 2 without filling the buffer.
    char buf[3];
    int64_t n = 0;
    EXPECT_EQ(VASK_OK, s.ReceiveWithTimeout(buf, sizeof buf, &n, 5000));
    EXPECT_EQ(3, n);
    EXPECT_EQ(0, memcmp(buf, "hel", 3));
    EXPECT_EQ(VASK_OK, s.ReceiveWithTimeout(buf, sizeof buf, &n, 5000));
    EXPECT_EQ(2, n);
    n = 9;
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, s.ReceiveWithTimeout(buf, sizeof buf, &n, 5000));
    EXPECT_EQ(0, n);
    peer.join();
    EXPECT_EQ(VASK_OK, s.CloseSocket());
}

TEST(VaskTcpSocketNet, CancelFromAnotherThreadEndsAWaitWithoutDeadline)
{
    Pair p;
    VaskTcpSocket s(100);
    s.SetSocket(p.a);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(VASK_OK, s.Cancel());
        // The socket is already cancelled, so a second call reports failure and changes nothing
        // the waiting thread sees.
        EXPECT_EQ(VASK_ERR_FAILURE, s.Cancel());
    });
    char buf[4];
    int64_t n = 0;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_CANCELLED, s.ReceiveWithTimeout(buf, sizeof buf, &n, -1));
    // The limit lies below the 200 ms sleep because the thread may start sleeping before the time
    // is taken here.
    EXPECT_GE(MsSince(start), 150);
    EXPECT_LT(MsSince(start), 5000);
    canceller.join();

    // Still cancelled, until reset.
    EXPECT_EQ(VASK_ERR_CANCELLED, s.IsReadable(-1));
    EXPECT_EQ(VASK_OK, s.ResetCancel());
    // The byte must be there before the next receive, which has no deadline and would otherwise
    // wait forever.
    ASSERT_EQ(1, write(p.b, "z", 1));
    EXPECT_EQ(VASK_OK, s.ReceiveWithTimeout(buf, sizeof buf, &n, -1));
    EXPECT_EQ(1, n);
    s.CloseSocket();
}

TEST(VaskTcpSocketNet, StopOfTheServersSocketIsNoticedWithinOneInterval)
{
    Pair p;
    nurbTcpSocket s(200);
    s.SetSocket(p.a);
    Clock::time_point stopped;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopped = Clock::now();
        s.Stop();
    });
    char buf[4];
    int64_t n = 0;
    // The 60 s limit is far beyond the stop at 300 ms, so a prompt return can only come from Stop.
    EXPECT_EQ(VASK_ERR_CANCELLED, s.ReceiveWithTimeout(buf, sizeof buf, &n, 60000));
    Clock::time_point ended = Clock::now();
    stopper.join();
    // One slice of 200 ms, with a wide margin for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped).count(), 1200);

    // The stopped state outlasts the wait it ended: later waits fail too, until Restart, even
    // though the pair is writable.
    EXPECT_EQ(VASK_ERR_CANCELLED, s.IsWritable(1000, false));
    s.Restart();
    EXPECT_EQ(VASK_OK, s.IsWritable(1000, false));
    s.CloseSocket();
}

TEST(VaskTcpSocketNet, BackwardStepOfTheTickClockDuringAWaitGives2015)
{
    // The time is set before the hook goes in, so the wait never sees the clock jump from zero.
    g_fakeUs = int64_t(1700000000) * 1000000;
    PplTestSetTickClock(FakeTick);
    Pair p;
    VaskTcpSocket s(50);
    s.SetSocket(p.a);
    std::atomic<bool> done{false};
    std::thread stepper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        g_fakeUs -= 2000000;
        // Should the step go unseen, data ends the wait so that the test fails, not hangs.
        for (int i = 0; i < 100 && !done.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!done.load())
            (void)!write(p.b, "x", 1);
    });
    char buf[4];
    int64_t n = 0;
    // The fake clock stands still apart from the one step back, so the 10000 ms deadline cannot
    // pass by itself. The result is kept and checked only after the thread is joined and the real
    // clock is back.
    int result = s.ReceiveWithTimeout(buf, sizeof buf, &n, 10000);
    done = true;
    stepper.join();
    PplTestSetTickClock(nullptr);
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS, result);
    s.CloseSocket();
}

TEST(VaskTcpSocketNet, DerivedDeadlineThroughTheVirtualSlotBoundsAnUnlimitedWait)
{
    // The pattern of a socket with a total deadline: the waits ask checkTimeout(int*)
    // through the virtual slot, so the override's deadline ends them.
    class TotalDeadlineSocket : public VaskTcpSocket
    {
      public:
        TotalDeadlineSocket() : VaskTcpSocket(50)
        {
            // The deadline is fixed at construction, 300 ms ahead, and is not renewed by a wait.
            // The test takes its start time a little later, hence the lower limit of 250.
            PplGetTickTime(&m_total);
            PplTimeAddMSec(&m_total, 300);
        }
        int checkTimeout(int* slice) override
        {
            ++calls;
            // Replaces the wait's own deadline with m_total, while the base class still works out
            // the next slice. The class name is needed because this override hides the overload
            // with two arguments.
            int r = VaskTcpSocket::checkTimeout(&m_total, slice);
            return r;
        }
        int calls = 0;

      private:
        PplTime m_total;
    };
    Pair p;
    TotalDeadlineSocket s;
    s.SetSocket(p.a);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.IsReadable(-1));
    EXPECT_GE(MsSince(start), 250);
    EXPECT_LT(MsSince(start), 5000);
    // 300 ms in slices of 50 make about six questions. Three are enough to prove that the override
    // is asked again during the wait and not just at its start.
    EXPECT_GE(s.calls, 3);
    s.CloseSocket();
}

TEST(VaskTcpSocketNet, ConnectSendsEveryByteAndReportsPartialSendsOnTimeout)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    Listener l;
    VaskTcpSocket s(100);
    ASSERT_EQ(VASK_OK, s.OpenSocket());
    ASSERT_EQ(VASK_OK, s.ConnectSocket("127.0.0.1", l.Port(), 5000));
    int server = l.AcceptOne();
    ASSERT_GE(server, 0);

    sockaddr_in local{}, remote{};
    EXPECT_EQ(VASK_OK, s.GetLocalAddress(&local));
    EXPECT_EQ(VASK_OK, s.GetRemoteAddress(&remote));
    EXPECT_EQ(l.Port(), ntohs(remote.sin_port));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), local.sin_addr.s_addr);

    // 8 MiB against a reader that drains slowly: many partial sends, all bytes out.
    const size_t size = 8u << 20;
    std::vector<char> data(size);
    // The first term repeats after 256 bytes, and the second shifts the pattern by one in each
    // further 8192 bytes, so a lost or doubled 8 KiB block makes the comparison fail.
    for (size_t i = 0; i < size; ++i)
        data[i] = char(i * 7 + (i >> 13));
    std::vector<char> got;
    std::thread reader([&] {
        std::vector<char> buf(100000);
        while (got.size() < size) {
            ssize_t n = recv(server, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
            // Slow for the first MiB only, which forces partial sends without making the whole
            // transfer long.
            if (got.size() < (1u << 20))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int64_t sent = 0;
    EXPECT_EQ(VASK_OK, s.SendWithTimeout(data.data(), size, &sent, 30000));
    EXPECT_EQ(int64_t(size), sent);
    reader.join();
    EXPECT_TRUE(got == data);

    // Nobody reads now: the send times out with the count of what went out.
    int64_t pending = 0;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.SendWithTimeout(data.data(), size, &pending, 300));
    EXPECT_GE(MsSince(start), 250);
    // The kernel's buffers take some bytes and then fill up, so the count lies between nothing and
    // the whole 8 MiB.
    EXPECT_GT(pending, 0);
    EXPECT_LT(pending, int64_t(size));

    close(server);
    EXPECT_EQ(VASK_OK, s.CloseSocket());
}

TEST(VaskTcpSocketNet, ConnectFailures)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    struct Case {
        const char* ip;
        int result;
    };
    const Case cases[] = {
        {"127.0.0.1", VASK_ERR_REFUSED}, // nobody listens
        {"localhost", VASK_ERR_ADDRESS}, // not a dotted address
        {"1.2.3.4.5", VASK_ERR_ADDRESS}, {"", VASK_ERR_ADDRESS}, {nullptr, VASK_ERR_ADDRESS},
    };
    int port = FreePort();
    for (const Case& c : cases) {
        VaskTcpSocket s(100);
        ASSERT_EQ(VASK_OK, s.OpenSocket());
        EXPECT_EQ(c.result, s.ConnectSocket(c.ip, port, 3000)) << (c.ip ? c.ip : "(null)");
        EXPECT_EQ(VASK_OK, s.CloseSocket());
    }
}

TEST(VaskTcpSocketNet, ConnectToAnAddressNobodyOwnsGives2104AfterTheTimeout)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    VaskTcpSocket s(100);
    ASSERT_EQ(VASK_OK, s.OpenSocket());
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_CONNECT_TIMEOUT, s.ConnectSocket(peer.UnusedAddr().c_str(), 80, 500));
    EXPECT_GE(MsSince(start), 450);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(VASK_OK, s.CloseSocket());

    // The peer itself answers.
    int ready[2];
    // The child writes one byte here once it listens, so the connect below cannot come too early
    // and be refused.
    ASSERT_EQ(0, pipe(ready));
    pid_t child = peer.StartInPeer([&] {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(40080);
        if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 1) != 0)
            return 2;
        (void)!write(ready[1], "r", 1);
        int c = accept(l, nullptr, nullptr);
        char b;
        // The return value becomes the result that Wait reports: 0 when the 'q' arrived, 3 when it
        // did not, and 2 above when the port could not be opened.
        return c >= 0 && recv(c, &b, 1, 0) == 1 && b == 'q' ? 0 : 3;
    });
    // With this end closed, the read below sees end of file and fails the test if the child exits
    // before writing, where it would otherwise block.
    close(ready[1]);
    char r;
    ASSERT_EQ(1, read(ready[0], &r, 1));
    close(ready[0]);
    VaskTcpSocket ok(100);
    ASSERT_EQ(VASK_OK, ok.OpenSocket());
    EXPECT_EQ(VASK_OK, ok.ConnectSocket(peer.PeerAddr().c_str(), 40080, 5000));
    int64_t sent = 0;
    EXPECT_EQ(VASK_OK, ok.SendWithTimeout("q", 1, &sent, 5000));
    EXPECT_EQ(0, PirlVethPeer::Wait(child, 10000));
    ok.CloseSocket();
}

TEST(VaskTcpSocketNet, IsWritableOnADescriptorWithOnlyAnExceptionWaitsWithoutSpinning)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    Listener l;
    int client = socket(AF_INET, SOCK_STREAM, 0);
    // Small buffers let the send path fill after little data and stay full, since the server end
    // never reads.
    int small = 4096;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(l.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a));
    int server = l.AcceptOne();
    ASSERT_GE(server, 0);
    setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    // Not writable (the peer does not read) and urgent data pending: exception only.
    FillSendBuffer(client);
    ASSERT_EQ(1, send(server, "!", 1, MSG_OOB));
    // Gives the urgent byte time to arrive, so that the exception is pending before the first
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    VaskTcpSocket s(100);
    s.SetSocket(client);
    // With true a pending exception ends the wait as a socket error. With false, below, it must be
    // ignored and the full time waited.
    EXPECT_EQ(VASK_ERR_SOCKET, s.IsWritable(2000, true));

    int64_t cpuStart = ThreadCpuMs();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.IsWritable(600, false));
    EXPECT_GE(MsSince(start), 550);
    // The exception stays pending for the whole wait. A loop that kept waking for it would use
    // close to 600 ms of processor time, so less than 300 shows that the thread slept.
    EXPECT_LT(ThreadCpuMs() - cpuStart, 300);

    // Unsliced as well.
    VaskTcpSocket unsliced(-1);
    unsliced.SetSocket(client);
    cpuStart = ThreadCpuMs();
    EXPECT_EQ(VASK_ERR_TIMEOUT, unsliced.IsWritable(400, false));
    EXPECT_LT(ThreadCpuMs() - cpuStart, 300);

    close(server);
    s.CloseSocket();
}

TEST(VaskTcpSocketNet, DescriptorsAbove1024WorkInEveryWait)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    // Declared first so that it is destroyed last: the low numbers stay taken for as long as the
    // sockets below exist.
    LowDescriptorFiller filler(1100);
    ASSERT_FALSE(filler.fds.empty());

    VaskServerSocket server;
    VaskServerSocketAddress addr{"127.0.0.1", 0, 4};
    ASSERT_EQ(VASK_OK, server.Start(&addr, 1));
    ASSERT_GE(server.GetSocket(0), 1100);
    sockaddr_in bound{};
    socklen_t blen = sizeof bound;
    getsockname(server.GetSocket(0), reinterpret_cast<sockaddr*>(&bound), &blen);

    VaskTcpSocket client(100);
    ASSERT_EQ(VASK_OK, client.OpenSocket());
    EXPECT_GE(client.GetSocket(), 1100);
    ASSERT_EQ(VASK_OK, client.ConnectSocket("127.0.0.1", ntohs(bound.sin_port), 5000));

    int accepted = -1;
    sockaddr_in peer{};
    ASSERT_EQ(VASK_OK, server.Accept(&accepted, &peer, 5000));
    EXPECT_GE(accepted, 1100);
    VaskTcpSocket conn(100);
    conn.SetSocket(accepted);

    EXPECT_EQ(VASK_ERR_TIMEOUT, conn.IsReadable(50));
    int64_t n = 0;
    EXPECT_EQ(VASK_OK, client.IsWritable(1000, true));
    EXPECT_EQ(VASK_OK, client.SendWithTimeout("ping", 4, &n, 1000));
    EXPECT_EQ(VASK_OK, conn.IsReadable(1000));
    char buf[8];
    EXPECT_EQ(VASK_OK, conn.ReceiveWithTimeout(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(4, n);
    EXPECT_EQ(VASK_ERR_TIMEOUT, server.Accept(&accepted, nullptr, 50));

    // An adopted descriptor moved high with dup2.
    Pair p;
    int high = 1500;
    // dup2 needs a target below the limit, and the filler asked for no more than 1100 + 256 =
    // 1356, which is too low for 1500.
    RaiseDescriptorLimit(1600);
    ASSERT_EQ(high, dup2(p.a, high));
    // Leaves the high number as the one descriptor for this end, so the socket object alone holds
    // it.
    close(p.a);
    VaskTcpSocket moved(100);
    moved.SetSocket(high);
    EXPECT_EQ(VASK_ERR_TIMEOUT, moved.ReceiveWithTimeout(buf, sizeof buf, &n, 50));
    ASSERT_EQ(2, write(p.b, "hi", 2));
    EXPECT_EQ(VASK_OK, moved.ReceiveWithTimeout(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(2, n);
    EXPECT_EQ(VASK_OK, moved.SendWithTimeout("yo", 2, &n, 1000));
    EXPECT_EQ(2, read(p.b, buf, sizeof buf));

    moved.CloseSocket();
    conn.CloseSocket();
    client.CloseSocket();
    server.Close();
}

TEST(VaskTcpSocketNet, GatheringSendDeliversEveryPieceInOrderAndCountsPartialSends)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    Listener l;
    VaskTcpSocket s(100);
    ASSERT_EQ(VASK_OK, s.OpenSocket());
    ASSERT_EQ(VASK_OK, s.ConnectSocket("127.0.0.1", l.Port(), 5000));
    int server = l.AcceptOne();
    ASSERT_GE(server, 0);

    // A small head, an empty piece and 6 MiB of body against a slow reader: the one send
    // is cut many times and resumed in the middle of pieces.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 6291456\r\n\r\n";
    std::vector<char> body(6u << 20);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 13 + (i >> 11));
    std::vector<char> expected(head.begin(), head.end());
    expected.insert(expected.end(), body.begin(), body.end());
    // The empty piece has a null base and stands between the two real ones, so the send must step
    // over it and neither stop there nor count it as progress.
    struct iovec pieces[3] = {{&head[0], head.size()}, {nullptr, 0}, {body.data(), body.size()}};
    std::vector<char> got;
    std::thread reader([&] {
        std::vector<char> buf(65536);
        while (got.size() < expected.size()) {
            ssize_t n = recv(server, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
            if (got.size() < (1u << 20))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int64_t sent = 0;
    EXPECT_EQ(VASK_OK, s.SendVectorWithTimeout(pieces, 3, &sent, 30000));
    EXPECT_EQ(int64_t(expected.size()), sent);
    reader.join();
    EXPECT_TRUE(got == expected);

    // Nobody reads now: the send times out with the count of what went out.
    int64_t pending = 0;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, s.SendVectorWithTimeout(pieces, 3, &pending, 300));
    EXPECT_GE(MsSince(start), 250);
    EXPECT_GT(pending, 0);
    EXPECT_LT(pending, int64_t(expected.size()));

    // A cancelled socket sends nothing.
    EXPECT_EQ(VASK_OK, s.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, s.SendVectorWithTimeout(pieces, 3, &pending, 300));
    // The count is written anew: it held the bytes of the timed-out send until this call set it to
    // 0.
    EXPECT_EQ(0, pending);
    EXPECT_EQ(VASK_OK, s.ResetCancel());

    close(server);
    EXPECT_EQ(VASK_OK, s.CloseSocket());
}

TEST(VaskTcpSocketNet, SendToAPeerThatClosedGives2110)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    Pair p;
    VaskTcpSocket s(100);
    ASSERT_EQ(VASK_OK, s.SetSocket(p.a));
    close(p.b);
    // Keeps the destructor of Pair from closing the number a second time.
    p.b = -1;
    std::string data(1 << 20, 'x');
    int64_t sent = -1;
    // Writing to a closed stream normally raises SIGPIPE, which would end the whole test program,
    // so getting a status back also shows that the signal does not strike.
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, s.SendWithTimeout(data.data(), data.size(), &sent, 1000));
    struct iovec piece = {&data[0], data.size()};
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, s.SendVectorWithTimeout(&piece, 1, &sent, 1000));
    EXPECT_EQ(0, sent);
    EXPECT_EQ(VASK_OK, s.CloseSocket());
}
