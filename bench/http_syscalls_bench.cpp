// System calls of the server side of one HTTP exchange on the connection classes: a
// kept-alive request (the head received, the response head and an in-memory body sent) and
// a closed connection (a socket adopted, one exchange, the socket closed), each with the
// head and body sent in two sends and in one gathering send. The calls are counted by
// link-time wrappers of the socket, poll and descriptor functions the library calls (the
// layers are static libraries, so --wrap reaches them), only while the server side runs.
// The peer is the other end of a local socket pair: nothing goes over a network.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>

#include "PirlBenchSupport.h"
#include "VaskHttpServerConnection.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"

namespace
{
bool g_counting = false;
uint64_t g_calls = 0;
uint64_t g_polls = 0;
uint64_t g_sends = 0;

void Count(uint64_t* kind = nullptr)
{
    if (g_counting) {
        ++g_calls;
        if (kind != nullptr) {
            ++*kind;
        }
    }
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

int __wrap_poll(struct pollfd* fds, nfds_t n, int timeout)
{
    Count(&g_polls);
    return __real_poll(fds, n, timeout);
}
ssize_t __wrap_recvfrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                        socklen_t* fromLength)
{
    Count();
    return __real_recvfrom(fd, buffer, length, flags, from, fromLength);
}
ssize_t __wrap_recv(int fd, void* buffer, size_t length, int flags)
{
    Count();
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

void Report(benchmark::State& state, uint64_t calls, uint64_t polls, uint64_t sends)
{
    state.counters["syscalls"] = benchmark::Counter((double)calls, benchmark::Counter::kAvgIterations);
    state.counters["polls"] = benchmark::Counter((double)polls, benchmark::Counter::kAvgIterations);
    state.counters["sends"] = benchmark::Counter((double)sends, benchmark::Counter::kAvgIterations);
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
    g_calls = g_polls = g_sends = 0;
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
    Report(state, g_calls, g_polls, g_sends);
    conn.Close();
    close(fds[1]);
}
BENCHMARK(BM_KeptAliveRequest)->Arg(0)->Arg(1);

// A connection for one exchange: the socket is adopted (made non-blocking), serves one
// request and is closed. The accept of a real server adds one call.
void BM_ClosedConnection(benchmark::State& state)
{
    const bool gather = state.range(0) != 0;
    g_calls = g_polls = g_sends = 0;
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
    Report(state, g_calls, g_polls, g_sends);
}
BENCHMARK(BM_ClosedConnection)->Arg(0)->Arg(1);

} // namespace

PIRL_BENCHMARK_MAIN()
