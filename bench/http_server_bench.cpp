// Requests per second of the HTTP server with a small fixed handler, measured by wrk over
// loopback with keep-alive on and off. The process first moves into a private network
// namespace of its own (lo up) so the run touches nothing else; where no namespace can be
// made it stays on the loopback of the current one. Each run lasts one second on four
// connections.
#include <benchmark/benchmark.h>

#include <net/if.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "NurbHttpServer.h"
#include "NurbHttpServerConnection.h"
#include "VaskStatus.h"

namespace
{

const char kWrk[] = "/usr/bin/wrk";
const char kBody[] = "hello from the benchmark handler\n";

class FixedHandler : public NurbHttpServerRequestHandler
{
  public:
    int ProcessRequest(NurbHttpServerConnection* c) override
    {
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
};

class FixedHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    NurbHttpServerRequestHandler* CreateRequestHandler() override { return new (std::nothrow) FixedHandler(); }
    void DestroyRequestHandler(NurbHttpServerRequestHandler* h) override { delete h; }
};

bool bringLoopbackUp()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    ifreq request{};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP;
        ok = ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    close(s);
    return ok;
}

// Once per process, before any thread of the server exists.
const char* enterPrivateNamespace()
{
    static const char* where = nullptr;
    if (where == nullptr) {
        bool entered = unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        where = entered && bringLoopbackUp() ? "private namespace" : "current namespace, loopback only";
    }
    return where;
}

// Runs wrk for one second; its requests per second, or a negative value with *error.
double runWrk(unsigned short port, bool keepAlive, int connections, std::string* error)
{
    char command[256];
    snprintf(command, sizeof command, "timeout 20 %s -t%d -c%d -d1s --timeout 2s %s http://127.0.0.1:%u/ 2>&1", kWrk,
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

void BM_HttpServerWrk(benchmark::State& state)
{
    const bool keepAlive = state.range(0) != 0;
    const int connections = int(state.range(1));
    const char* where = enterPrivateNamespace();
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
    if (rps >= 0) {
        state.counters["requests_per_s"] = rps;
        state.SetLabel(std::string(keepAlive ? "keep-alive" : "Connection: close") + ", " + std::to_string(connections) +
                       " connections, " + where);
    }
}

BENCHMARK(BM_HttpServerWrk)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 8})
    ->Args({0, 4})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
