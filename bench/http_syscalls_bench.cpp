// System calls of the server side of one HTTP exchange: a kept-alive request (the head
// received, the response head and an in-memory body sent) and a closed connection (one
// exchange, the socket closed). First on the connection classes alone, each with the head and
// body sent in two sends and in one gathering send; then through a whole server (head waiter,
// worker, handler connection) over loopback in a private network namespace. The calls are
// counted by link-time wrappers of the socket, poll and descriptor functions the library calls
// (the layers are static libraries, so --wrap reaches them), only while the server side runs:
// in the server runs, the benchmark's own thread is the client and is not counted. Waits on
// futexes (a hand-over between threads) cannot be wrapped and are not in the figures.
// The peer is the other end of a local socket pair or a loopback connection.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "NurbHttpServer.h"
#include "NurbHttpServerConnection.h"
#include "PirlBenchNamespace.h"
#include "PirlBenchSupport.h"
#include "VaskHttpServerConnection.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"

namespace
{
// Written by the benchmark's thread while no server thread counts, or read by server threads
// while the benchmark's thread only waits on the peer's side: atomics all the same.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_calls{0};
std::atomic<uint64_t> g_polls{0};
std::atomic<uint64_t> g_sends{0};
std::atomic<uint64_t> g_receives{0};
// Set on the thread that plays the peer of a server run: its calls are not the server's.
thread_local bool t_peer = false;

void Count(std::atomic<uint64_t>* kind = nullptr)
{
    if (g_counting.load(std::memory_order_relaxed) && !t_peer) {
        g_calls.fetch_add(1, std::memory_order_relaxed);
        if (kind != nullptr) {
            kind->fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void ResetCounts()
{
    g_calls = 0;
    g_polls = 0;
    g_sends = 0;
    g_receives = 0;
}
} // namespace

extern "C" {
int __real_poll(struct pollfd* fds, nfds_t n, int timeout);
ssize_t __real_recvfrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                        socklen_t* fromLength);
ssize_t __real_recv(int fd, void* buffer, size_t length, int flags);
ssize_t __real_sendto(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
                      socklen_t toLength);
ssize_t __real_send(int fd, const void* buffer, size_t length, int flags);
ssize_t __real_sendmsg(int fd, const struct msghdr* message, int flags);
ssize_t __real_writev(int fd, const struct iovec* pieces, int count);
int __real_getsockname(int fd, struct sockaddr* address, socklen_t* length);
int __real_getpeername(int fd, struct sockaddr* address, socklen_t* length);
int __real_fcntl(int fd, int command, ...);
int __real_close(int fd);
int __real_ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask);
int __real_accept(int fd, struct sockaddr* address, socklen_t* length);
int __real_accept4(int fd, struct sockaddr* address, socklen_t* length, int flags);
ssize_t __real_read(int fd, void* buffer, size_t length);
ssize_t __real_write(int fd, const void* buffer, size_t length);
int __real_setsockopt(int fd, int level, int option, const void* value, socklen_t length);
int __real_shutdown(int fd, int how);

int __wrap_poll(struct pollfd* fds, nfds_t n, int timeout)
{
    Count(&g_polls);
    return __real_poll(fds, n, timeout);
}
ssize_t __wrap_recvfrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                        socklen_t* fromLength)
{
    Count(&g_receives);
    return __real_recvfrom(fd, buffer, length, flags, from, fromLength);
}
ssize_t __wrap_recv(int fd, void* buffer, size_t length, int flags)
{
    Count(&g_receives);
    return __real_recv(fd, buffer, length, flags);
}
ssize_t __wrap_sendto(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
                      socklen_t toLength)
{
    Count(&g_sends);
    return __real_sendto(fd, buffer, length, flags, to, toLength);
}
ssize_t __wrap_send(int fd, const void* buffer, size_t length, int flags)
{
    Count(&g_sends);
    return __real_send(fd, buffer, length, flags);
}
ssize_t __wrap_sendmsg(int fd, const struct msghdr* message, int flags)
{
    Count(&g_sends);
    return __real_sendmsg(fd, message, flags);
}
ssize_t __wrap_writev(int fd, const struct iovec* pieces, int count)
{
    Count(&g_sends);
    return __real_writev(fd, pieces, count);
}
int __wrap_getsockname(int fd, struct sockaddr* address, socklen_t* length)
{
    Count();
    return __real_getsockname(fd, address, length);
}
int __wrap_getpeername(int fd, struct sockaddr* address, socklen_t* length)
{
    Count();
    return __real_getpeername(fd, address, length);
}
int __wrap_fcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    long argument = va_arg(args, long);
    va_end(args);
    Count();
    return __real_fcntl(fd, command, argument);
}
int __wrap_close(int fd)
{
    Count();
    return __real_close(fd);
}
int __wrap_ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask)
{
    Count(&g_polls);
    return __real_ppoll(fds, n, timeout, mask);
}
int __wrap_accept(int fd, struct sockaddr* address, socklen_t* length)
{
    Count();
    return __real_accept(fd, address, length);
}
int __wrap_accept4(int fd, struct sockaddr* address, socklen_t* length, int flags)
{
    Count();
    return __real_accept4(fd, address, length, flags);
}
ssize_t __wrap_read(int fd, void* buffer, size_t length)
{
    Count(&g_receives);
    return __real_read(fd, buffer, length);
}
ssize_t __wrap_write(int fd, const void* buffer, size_t length)
{
    Count(&g_sends);
    return __real_write(fd, buffer, length);
}
int __wrap_setsockopt(int fd, int level, int option, const void* value, socklen_t length)
{
    Count();
    return __real_setsockopt(fd, level, option, value, length);
}
int __wrap_shutdown(int fd, int how)
{
    Count();
    return __real_shutdown(fd, how);
}
}

namespace
{

const char kRequest[] = "GET /description.xml HTTP/1.1\r\n"
                        "Host: 198.18.0.1:50001\r\n"
                        "User-Agent: DLNADOC/1.50 Player/2.0 UPnP/1.0\r\n"
                        "Accept: */*\r\n"
                        "Connection: keep-alive\r\n"
                        "\r\n";
const std::string kBody(600, 'x');

// Reads the whole response on the peer's side (not counted).
bool DrainResponse(int fd, size_t* total)
{
    char buffer[8192];
    std::string got;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        got.append(buffer, (size_t)n);
        size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos && got.size() >= end + 4 + kBody.size()) {
            *total += got.size();
            return true;
        }
    }
}

// The server side of one exchange: head in, response out (gathering or not).
bool Serve(VaskHttpServerConnection& conn, bool gather, bool last)
{
    conn.Initialize();
    if (conn.ReceiveHeader(5000) != VASK_OK) {
        return false;
    }
    VaskHttpResponse* response = conn.GetResponse();
    response->Initialize();
    response->SetVersion(VASK_HTTP_VERSION_1_1);
    response->SetStatusCode(200);
    response->SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    response->SetContentLengthHeader((long long)kBody.size());
    if (last) {
        response->SetHeader("Connection", "close");
    }
    int64_t sent = 0;
    if (gather) {
        return conn.SendHeaderWithBody(kBody.data(), kBody.size(), &sent, 5000) == VASK_OK;
    }
    return conn.SendHeader(5000) == VASK_OK &&
           conn.SendBody(kBody.data(), kBody.size(), &sent, 5000) == VASK_OK;
}

void Report(benchmark::State& state)
{
    const auto perRequest = benchmark::Counter::kAvgIterations;
    state.counters["syscalls"] = benchmark::Counter((double)g_calls.load(), perRequest);
    state.counters["polls"] = benchmark::Counter((double)g_polls.load(), perRequest);
    state.counters["sends"] = benchmark::Counter((double)g_sends.load(), perRequest);
    state.counters["receives"] = benchmark::Counter((double)g_receives.load(), perRequest);
    state.counters["aim"] = 3;
}

// Argument 1: head and body in one gathering send; 0: SendHeader then SendBody.
void BM_KeptAliveRequest(benchmark::State& state)
{
    const bool gather = state.range(0) != 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    VaskHttpServerConnection conn;
    VaskTcpSocket* socket = new VaskTcpSocket(1000);
    socket->SetSocket(fds[0]);
    conn.Initialize(socket);
    ResetCounts();
    size_t total = 0;
    for (auto _ : state) {
        if (write(fds[1], kRequest, sizeof kRequest - 1) != (ssize_t)(sizeof kRequest - 1)) {
            state.SkipWithError("request not written");
            break;
        }
        g_counting = true;
        bool ok = Serve(conn, gather, false);
        g_counting = false;
        if (!ok || !DrainResponse(fds[1], &total)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    Report(state);
    conn.Close();
    close(fds[1]);
}
BENCHMARK(BM_KeptAliveRequest)->Arg(0)->Arg(1);

// A connection for one exchange: the socket is adopted (made non-blocking), serves one
// request and is closed. The accept of a real server adds one call.
void BM_ClosedConnection(benchmark::State& state)
{
    const bool gather = state.range(0) != 0;
    ResetCounts();
    size_t total = 0;
    VaskHttpServerConnection conn;
    for (auto _ : state) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 ||
            write(fds[1], kRequest, sizeof kRequest - 1) != (ssize_t)(sizeof kRequest - 1)) {
            state.SkipWithError("no socket pair");
            break;
        }
        g_counting = true;
        VaskTcpSocket* socket = new VaskTcpSocket(1000);
        socket->SetSocket(fds[0]);
        conn.Initialize(socket);
        bool ok = Serve(conn, gather, true);
        ok = conn.Close() == VASK_OK && ok;
        g_counting = false;
        if (!ok || !DrainResponse(fds[1], &total)) {
            state.SkipWithError("exchange failed");
            break;
        }
        close(fds[1]);
    }
    Report(state);
}
BENCHMARK(BM_ClosedConnection)->Arg(0)->Arg(1);

// --- Through a whole server.

const char kCloseRequest[] = "GET /description.xml HTTP/1.1\r\n"
                             "Host: 198.18.0.1:50001\r\n"
                             "User-Agent: DLNADOC/1.50 Player/2.0 UPnP/1.0\r\n"
                             "Accept: */*\r\n"
                             "Connection: close\r\n"
                             "\r\n";

class BodyHandler : public NurbHttpServerRequestHandler
{
  public:
    int ProcessRequest(NurbHttpServerConnection* c) override
    {
        c->SetStatusCode(200);
        c->SetContentType("text/xml; charset=\"utf-8\"");
        c->SetContentLength((int64_t)kBody.size());
        int r = c->SendResponseHeader();
        if (r != VASK_OK) {
            return r;
        }
        int64_t sent = 0;
        return c->SendResponseBody(kBody.data(), kBody.size(), &sent, true);
    }
    void Stop(bool) override {}
};

class BodyHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    NurbHttpServerRequestHandler* CreateRequestHandler() override { return new (std::nothrow) BodyHandler(); }
    void DestroyRequestHandler(NurbHttpServerRequestHandler* h) override { delete h; }
};

// A server of the default pool on a port of its own; the calling thread becomes the peer.
class ServerRun
{
  public:
    explicit ServerRun(benchmark::State& state) : m_server(nullptr)
    {
        t_peer = true;
        m_where = pirlbench::EnterPrivateNamespace();
        static unsigned short port = 24680;
        m_port = ++port;
        m_server.SetRequestHandlerFactory(&m_factory, true);
        m_started = m_server.StartServer(m_port, "127.0.0.1", 64) == VASK_OK;
        if (!m_started) {
            state.SkipWithError("the server did not start");
        }
    }
    ~ServerRun()
    {
        g_counting = false;
        if (m_started) {
            m_server.StopServer(true);
        }
        t_peer = false;
    }
    bool Started() const { return m_started; }
    const char* Where() const { return m_where; }

    // A blocking client connection, or -1.
    int Connect() const
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        if (connect(fd, (sockaddr*)&a, sizeof a) != 0 ||
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

  private:
    BodyHandlerFactory m_factory;
    NurbHttpServer m_server;
    const char* m_where = "";
    unsigned short m_port = 0;
    bool m_started = false;
};

bool WriteAll(int fd, const char* data, size_t length)
{
    return write(fd, data, length) == (ssize_t)length;
}

// Argument: the peer's pause in ms before each request. 0: the next request comes at once
// (the worker that answered reads it); 10: it comes once the connection is back in the head
// waiter's poll.
void BM_ServerKeptAliveRequest(benchmark::State& state)
{
    ServerRun run(state);
    if (!run.Started()) {
        return;
    }
    int fd = run.Connect();
    size_t total = 0;
    // One exchange first: the accept and the connection's first hand-over are not counted.
    if (fd < 0 || !WriteAll(fd, kRequest, sizeof kRequest - 1) || !DrainResponse(fd, &total)) {
        state.SkipWithError("first exchange failed");
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    const auto pause = std::chrono::milliseconds(state.range(0));
    ResetCounts();
    g_counting = true;
    for (auto _ : state) {
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
        if (!WriteAll(fd, kRequest, sizeof kRequest - 1) || !DrainResponse(fd, &total)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    g_counting = false;
    Report(state);
    state.SetLabel(run.Where());
    close(fd);
}
BENCHMARK(BM_ServerKeptAliveRequest)->Arg(0)->Arg(10)->UseRealTime();

// A connection for one request with "Connection: close": accepted, answered and closed by
// the server (the peer reads until the end before it closes).
void BM_ServerClosedConnection(benchmark::State& state)
{
    ServerRun run(state);
    if (!run.Started()) {
        return;
    }
    size_t total = 0;
    ResetCounts();
    g_counting = true;
    for (auto _ : state) {
        int fd = run.Connect();
        bool ok =
            fd >= 0 && WriteAll(fd, kCloseRequest, sizeof kCloseRequest - 1) && DrainResponse(fd, &total);
        char rest = 0;
        ok = ok && read(fd, &rest, 1) == 0;
        if (fd >= 0) {
            close(fd);
        }
        if (!ok) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    g_counting = false;
    Report(state);
    state.SetLabel(run.Where());
}
BENCHMARK(BM_ServerClosedConnection)->UseRealTime();

} // namespace

PIRL_BENCHMARK_MAIN()
