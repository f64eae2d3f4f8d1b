// Streaming over loopback: the throughput of a GET of a large item from the streaming server
// against a plain sendfile server in the same run, and the time to the first body byte of a
// byte-range request into the middle of the item and of a time-seek request. Numbers only.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "PirlBenchNamespace.h"
#include "PirlFileContentHandler.h"
#include "VaskImsNwAddress.h"
#include "VaskImsStreamingServer.h"

namespace
{

// Compares a streaming server with a bare sendfile loop over the same file and loopback, and times
// requests into the middle of that file. One Fixture, made on first use, writes the item and
// starts both servers; Fetch() is the client for all measurements, with one new connection per
// call. Each benchmark enters the private namespace before it calls Get(), because the fixture's
// sockets and threads belong to the namespace of the thread that makes them.
const size_t kItemSize = 256u << 20;
// Shared by the content factory and the time-seek request. At this rate the item of 268435456
// bytes lasts about 268 seconds.
const long kBytesPerSecond = 1000000;

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The item, the streaming server over it, and the baseline server; once per process.
struct Fixture {
    std::string dir;
    std::string item;
    unsigned short streamingPort = 24901;
    unsigned short plainPort = 24902;
    PirlFileContentFactory factory{kBytesPerSecond};
    VaskImsStreamingServer server;
    int plainListener = -1;
    std::thread plain;
    bool ok = false;

    Fixture()
    {
        char tmpl[] = "/tmp/pirl-stream-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return;
        dir = tmpl;
        item = dir + "/item.length.mpg";
        int fd = open(item.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Written in blocks of 1 MiB, so the loop below runs 256 times.
        std::string block(1 << 20, 'b');
        for (size_t i = 0; i < kItemSize / block.size(); ++i)
            (void)!write(fd, block.data(), block.size());
        close(fd);

        OrvekHttpServerParam param{};
        param.maxWorkers = 8;
        param.minWorkers = 1;
        param.idleTime = -1;
        param.stackSize = 0x100000;
        param.workerPriority = 127;
        param.acceptorPriority = 127;
        param.sendTimeout1 = -1;
        param.sendTimeout2 = 300;
        VaskImsNwAddress address{const_cast<char*>("127.0.0.1"), const_cast<char*>("255.0.0.0"),
                                 streamingPort};
        // The chain stops at the first failure, so ok means that both servers are up; the
        // benchmarks skip themselves when it is false.
        ok = server.Init(&param, &factory, nullptr, "Bench/1.0", nullptr, dir.c_str(), &address, 1, 5) == 0 &&
             server.Start() == 0 && startPlain();
    }
    ~Fixture()
    {
        server.Stop();
        if (plainListener >= 0) {
            // On Linux this wakes the thread blocked in accept with an error, which ends its loop
            // and lets the join below return.
            shutdown(plainListener, SHUT_RDWR);
            close(plainListener);
        }
        if (plain.joinable())
            plain.join();
        unlink(item.c_str());
        rmdir(dir.c_str());
    }

    // One request per connection: read the head, send the whole file with sendfile.
    bool startPlain()
    {
        plainListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        // Lets a new run bind the fixed port while connections of an earlier one are still in
        // TIME_WAIT.
        setsockopt(plainListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(plainPort);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (bind(plainListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(plainListener, 8) != 0)
            return false;
        // Serves one connection at a time. The request is read but not examined, so any path gets
        // the item.
        plain = std::thread([this] {
            for (;;) {
                int c = accept(plainListener, nullptr, nullptr);
                if (c < 0)
                    return;
                char head[4096];
                (void)!recv(c, head, sizeof head, 0);
                std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kItemSize) + "\r\n\r\n";
                (void)!send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                int fd = open(item.c_str(), O_RDONLY);
                off_t offset = 0;
                // sendfile may send less than asked and moves offset on by what it sent, so the
                // loop asks for the rest. A result of 0 or -1 ends it.
                while (offset < off_t(kItemSize) &&
                       sendfile(c, fd, &offset, kItemSize - size_t(offset)) > 0) {
                }
                close(fd);
                // The close marks the end of the reply for Fetch(), which does not look at
                // Content-Length.
                close(c);
            }
        });
        return true;
    }
};

Fixture& Get()
{
    // Initialised once even if several threads call.
    static Fixture* fixture = new Fixture; // lives to the end of the process
    return *fixture;
}

// Sends the request and reads the reply; the bytes received and the time to the first body
// byte in microseconds.
size_t Fetch(unsigned short port, const std::string& request, int64_t* firstByteUs,
             size_t stopAfter = SIZE_MAX)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return 0;
    }
    // Taken after connect, so the first-byte time leaves out connection set-up; the throughput
    // benchmark's own clock includes it.
    int64_t start = NowUs();
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Static because 1 MiB is large for a stack, and per thread so that parallel calls would not
    // share it.
    static thread_local char buffer[1 << 20];
    size_t total = 0;
    bool headDone = false;
    std::string head;
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        total += size_t(n);
        if (!headDone) {
            head.append(buffer, size_t(n));
            size_t end = head.find("\r\n\r\n");
            // The blank line alone is not enough, at least one body byte must follow. With a head
            // of 60 bytes end is 56, so the condition holds from 61 bytes on.
            if (end != std::string::npos && head.size() > end + 4) {
                headDone = true;
                if (firstByteUs != nullptr)
                    *firstByteUs = NowUs() - start;
            }
        }
        if (total >= stopAfter)
            break;
    }
    close(fd);
    return total;
}

void BM_StreamingGetThroughput(benchmark::State& state)
{
    const char* where = pirlbench::EnterPrivateNamespace();
    Fixture& f = Get();
    if (!f.ok) {
        state.SkipWithError("no streaming server");
        return;
    }
    const bool plain = state.range(0) == 1;
    size_t bytes = 0;
    int64_t us = 0;
    for (auto _ : state) {
        int64_t start = NowUs();
        // Connection: close is needed for the streaming server because Fetch() reads until the
        // peer closes. The count includes the reply's head, negligible beside 256 MiB.
        bytes +=
            plain ? Fetch(f.plainPort, "GET /item HTTP/1.1\r\nHost: h\r\n\r\n", nullptr)
                  : Fetch(f.streamingPort,
                          "GET /item.length.mpg HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", nullptr);
        us += NowUs() - start;
    }
    // Bytes per microsecond equal 10^6 bytes per second: 268435456 bytes in 200000 us give about
    // 1342 MB/s.
    state.counters["MB/s"] = us > 0 ? double(bytes) / double(us) : 0;
    state.SetLabel(std::string(plain ? "sendfile server, " : "streaming server, ") + where);
}
BENCHMARK(BM_StreamingGetThroughput)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_StreamingTimeToFirstByte(benchmark::State& state)
{
    const char* where = pirlbench::EnterPrivateNamespace();
    Fixture& f = Get();
    if (!f.ok) {
        state.SkipWithError("no streaming server");
        return;
    }
    const bool timeSeek = state.range(0) == 1;
    // Both forms aim at the middle: the range starts at byte 134217728, and the integer division
    // gives npt=134, which at kBytesPerSecond is byte 134000000.
    const std::string request =
        timeSeek
            ? "GET /item.length.mpg HTTP/1.1\r\nHost: h\r\nTimeSeekRange.dlna.org: npt=" +
                  std::to_string(kItemSize / 2 / kBytesPerSecond) + "-\r\nConnection: close\r\n\r\n"
            : "GET /item.length.mpg HTTP/1.1\r\nHost: h\r\nRange: bytes=" + std::to_string(kItemSize / 2) +
                  "-\r\nConnection: close\r\n\r\n";
    int64_t total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        int64_t first = 0;
        Fetch(f.streamingPort, request, &first, 1);
        total += first;
        ++count;
    }
    state.counters["first byte us"] = count > 0 ? double(total) / double(count) : 0;
    state.SetLabel(std::string(timeSeek ? "TimeSeekRange, " : "Range, ") + where);
}
// Argument 0 is the byte range, 1 the time seek. Real time is used because the server's work runs
// on other threads, which this thread's CPU time would miss.
BENCHMARK(BM_StreamingTimeToFirstByte)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
