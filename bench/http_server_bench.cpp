// The HTTP server with a small fixed handler over loopback: requests per second measured by
// wrk with keep-alive on and off; the connections wrk -c64 and -c256 got served on; and the
// answer time of a normal GET while 200 clients send their heads a byte a second and 2000
// idle ones are held. The process first moves into a private network namespace of its own
// (lo up) so the run touches nothing else; where no namespace can be made it stays on the
// loopback of the current one. Every wrk run lasts one second and is killed after 20.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NurbHttpServer.h"
#include "NurbHttpServerConnection.h"
#include "PirlBenchNamespace.h"
#include "VaskStatus.h"

namespace
{

const char kWrk[] = "/usr/bin/wrk";
const char kBody[] = "hello from the benchmark handler\n";

// The client ports of the connections served, when counted.
struct ServedPorts {
    std::mutex mutex;
    std::set<int> ports;
};

class FixedHandler : public NurbHttpServerRequestHandler
{
  public:
    explicit FixedHandler(ServedPorts* served) : served_(served) {}
    int ProcessRequest(NurbHttpServerConnection* c) override
    {
        if (served_ != nullptr) {
            std::lock_guard<std::mutex> g(served_->mutex);
            served_->ports.insert(c->GetClientAddress()->GetPort());
        }
        c->SetStatusCode(200);
        c->SetContentType("text/plain");
        c->SetContentLength(sizeof kBody - 1);
        const char* asked = c->GetRequestHeader("Connection");
        if (asked != nullptr && strcasecmp(asked, "close") == 0) {
            c->SetConnectionClose();
        }
        int r = c->SendResponseHeader();
        if (r != VASK_OK) {
            return r;
        }
        int64_t sent = 0;
        return c->SendResponseBody(kBody, sizeof kBody - 1, &sent, true);
    }
    void Stop(bool) override {}

  private:
    ServedPorts* served_;
};

class FixedHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    explicit FixedHandlerFactory(ServedPorts* served = nullptr) : served_(served) {}
    NurbHttpServerRequestHandler* CreateRequestHandler() override
    {
        return new (std::nothrow) FixedHandler(served_);
    }
    void DestroyRequestHandler(NurbHttpServerRequestHandler* h) override { delete h; }

  private:
    ServedPorts* served_;
};

// Runs wrk for one second; its requests per second, or a negative value with *error.
double runWrk(unsigned short port, bool keepAlive, int connections, std::string* error)
{
    char command[256];
    snprintf(command, sizeof command,
             "timeout -s KILL 20 %s -t%d -c%d -d1s --timeout 2s %s http://127.0.0.1:%u/ 2>&1", kWrk,
             connections < 4 ? 1 : 4, connections, keepAlive ? "" : "-H 'Connection: close'", unsigned(port));
    FILE* out = popen(command, "r");
    if (out == nullptr) {
        *error = "popen failed";
        return -1;
    }
    std::string text;
    char line[512];
    double rps = -1;
    while (fgets(line, sizeof line, out) != nullptr) {
        text += line;
        double value = 0;
        if (sscanf(line, "Requests/sec: %lf", &value) == 1) {
            rps = value;
        }
    }
    int status = pclose(out);
    if (rps < 0 || status != 0) {
        *error = "wrk failed: " + text;
        return -1;
    }
    if (text.find("Non-2xx") != std::string::npos) {
        *error = "non-2xx answers: " + text;
        return -1;
    }
    return rps;
}

// Runs wrk once per iteration, then stops the server: the last requests per second, or a
// negative value once a run failed (the benchmark is then skipped with wrk's error).
double measureAndStop(benchmark::State& state, NurbHttpServer& server, unsigned short port, bool keepAlive,
                      int connections)
{
    double rps = -1;
    std::string error;
    for (auto _ : state) {
        rps = runWrk(port, keepAlive, connections, &error);
        if (rps < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    server.StopServer(true);
    return rps;
}

void BM_HttpServerWrk(benchmark::State& state)
{
    const bool keepAlive = state.range(0) != 0;
    const int connections = int(state.range(1));
    const char* where = pirlbench::EnterPrivateNamespace();
    if (access(kWrk, X_OK) != 0) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    static unsigned short port = 24080;
    ++port;
    FixedHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, true);
    server.SetWorkerThreadAttr(4, 5, -1, -1, -1);
    if (server.StartServer(port, "127.0.0.1", 64) != VASK_OK) {
        state.SkipWithError("the server did not start");
        return;
    }
    double rps = measureAndStop(state, server, port, keepAlive, connections);
    if (rps >= 0) {
        state.counters["requests_per_s"] = rps;
        state.SetLabel(std::string(keepAlive ? "keep-alive" : "Connection: close") + ", " +
                       std::to_string(connections) + " connections, " + where);
    }
}

// Distinct connections served under wrk with many kept-alive connections, default pool.
void BM_HttpServerWrkDistinct(benchmark::State& state)
{
    const int connections = int(state.range(0));
    const char* where = pirlbench::EnterPrivateNamespace();
    if (access(kWrk, X_OK) != 0) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    static unsigned short port = 24280;
    ++port;
    ServedPorts served;
    FixedHandlerFactory factory(&served);
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, true);
    if (server.StartServer(port, "127.0.0.1", 512) != VASK_OK) {
        state.SkipWithError("the server did not start");
        return;
    }
    double rps = measureAndStop(state, server, port, true, connections);
    if (rps >= 0) {
        state.counters["requests_per_s"] = rps;
        state.counters["connections_served"] = double(served.ports.size());
        state.SetLabel(std::to_string(served.ports.size()) + " of " + std::to_string(connections) +
                       " connections served, " + where);
    }
}

int connectNonBlocking(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One GET on a new connection; its answer time in ms, or a negative value.
double probe(unsigned short port)
{
    const auto start = std::chrono::steady_clock::now();
    int fd = connectNonBlocking(port);
    if (fd < 0) {
        return -1;
    }
    const char request[] = "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    (void)!send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    std::string reply;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) {
            break;
        }
        char buffer[1024];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, size_t(n));
        if (reply.find(kBody) != std::string::npos) {
            break;
        }
    }
    close(fd);
    if (reply.rfind("HTTP/1.1 200 ", 0) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Answer times of normal GETs while slow-head and idle clients are held, default server.
void BM_HttpServerUnderAttack(benchmark::State& state)
{
    const int kSlow = 200, kIdle = 2000, kProbes = 50;
    const char* where = pirlbench::EnterPrivateNamespace();
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 8192) {
        limit.rlim_cur = limit.rlim_max < 8192 ? limit.rlim_max : 8192;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    static unsigned short port = 24480;
    ++port;
    FixedHandlerFactory factory;
    NurbHttpServer server(nullptr);
    server.SetRequestHandlerFactory(&factory, true);
    if (server.StartServer(port, "127.0.0.1", 1024) != VASK_OK) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> times;
    int failed = 0;
    for (auto _ : state) {
        std::vector<int> slow, idle;
        for (int i = 0; i < kSlow; ++i) {
            slow.push_back(connectNonBlocking(port));
        }
        for (int i = 0; i < kIdle; ++i) {
            idle.push_back(connectNonBlocking(port));
        }
        std::atomic<bool> stop{false};
        std::thread dribbler([&] {
            const char head[] = "GET /slow HTTP/1.1\r\nHost: h\r\nX-Padding: pppppppppppppppppppp\r\n\r\n";
            for (size_t at = 0; at + 1 < sizeof head && !stop.load(); ++at) {
                for (int fd : slow) {
                    if (fd >= 0) {
                        (void)!send(fd, head + at, 1, MSG_NOSIGNAL);
                    }
                }
                for (int i = 0; i < 100 && !stop.load(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // At most 20 s of probing, however the server answers.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < kProbes && std::chrono::steady_clock::now() < until; ++i) {
            double ms = probe(port);
            if (ms < 0) {
                ++failed;
            } else {
                times.push_back(ms);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop = true;
        dribbler.join();
        for (int fd : slow) {
            if (fd >= 0)
                close(fd);
        }
        for (int fd : idle) {
            if (fd >= 0)
                close(fd);
        }
    }
    server.StopServer(true);
    if (times.empty()) {
        state.SkipWithError("no probe was answered");
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["probe_median_ms"] = times[times.size() / 2];
    state.counters["probe_max_ms"] = times.back();
    state.counters["probes_failed"] = failed;
    state.SetLabel("200 slow-head and 2000 idle connections, " + std::string(where));
}

BENCHMARK(BM_HttpServerWrk)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 8})
    ->Args({0, 4})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The runs with many connections come after the throughput runs, which they would disturb.
BENCHMARK(BM_HttpServerUnderAttack)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpServerWrkDistinct)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
