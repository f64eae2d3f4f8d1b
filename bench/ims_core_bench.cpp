// The media-server core's start-up and restart as a client sees them: the time from Start to
// the first SSDP alive on the peer's end of a veth pair and to the first answered Browse, and
// the time from a new friendly name to the alive of the rebuilt device. Printed, gating nothing.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "PirlBenchNamespace.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestMediaServerApp.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "SsdpTestSupport.h"
#include "UpnpSimulSoapClient.h"
#include "VaskStatus.h"

namespace
{

// Measures a media-server core from the outside, in wall-clock time. The process enters its
// namespace during static initialisation; Core then sets up a veth pair, a one-track database and
// an SSDP listener on the peer's side. Build() makes the app, and the benchmarks start it, poll
// the recorder for alives and repeat Browse() until it is answered. The first benchmark builds an
// app per iteration, the second renames one running app. Each clears the recorder before taking
// t0, so earlier alives do not count.
const uint16_t kCorePort = 52310;
const uint16_t kStreamingPort = 52311;

// Moved before any thread exists, so the stack's threads and the veth pair share the namespace.
// The veth fixture trusts PIRL_NETNS where it cannot compare with PID 1's namespace.
const char* enterNamespace()
{
    const char* where = pirlbench::EnterPrivateNamespace();
    if (strcmp(where, "private namespace") == 0) {
        // The last argument, 0, keeps a PIRL_NETNS value already in the environment.
        setenv("PIRL_NETNS", "1", 0);
    }
    return where;
}
const char* const g_where = enterNamespace();

// Handed to the start callback as its user pointer. The count only grows, so a waiter compares it
// with an earlier reading.
struct Counters {
    std::atomic<int> started{0};
};

// One core on a veth pair, the peer listening to the SSDP group; null members when the
// pair cannot be made here.
struct Core {
    PirlVethPeer veth{36};
    PirlScriptedMsDb db;
    std::string root;
    std::unique_ptr<ssdptest::UdpSocket> socket;
    std::unique_ptr<ssdptest::Recorder> ssdp;
    std::unique_ptr<PirlTestMediaServerApp> app;
    UpnpSimulSoapClient soap;
    Counters counters;
    // Set by the constructor's last step, so an early return leaves it false; the destructor
    // finalises soap only when it is true.
    bool ready = false;
    std::string error;

    Core()
    {
        if (!veth.Up()) {
            error = "no veth pair here: " + veth.Error();
            return;
        }
        char tmpl[] = "/tmp/pirl-core-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            return;
        }
        root = tmpl;
        mkdir((root + "/dlna").c_str(), 0700);
        mkdir((root + "/dlna/upload").c_str(), 0700);
        db.SetCapabilities("dc:title", "dc:title");
        db.SetProtocolInfos({"http-get:*:audio/mpeg:*"});
        db.AddObject({"t1", "0", "Song", "object.item.audioItem.musicTrack", "1"});
        db.AddResource("t1", {"/song.mp3", "http-get:*:audio/mpeg:*"});
        // A network namespace belongs to a thread, and a socket stays in the one it was created
        // in. This short-lived thread makes the socket on the peer's side while the calling thread
        // stays on the core's.
        std::thread([&] {
            if (veth.EnterPeer()) {
                socket.reset(new ssdptest::UdpSocket);
            }
        }).join();
        if (socket == nullptr || !socket->JoinGroup(veth.PeerAddr())) {
            error = "the peer cannot join the SSDP group";
            return;
        }
        ssdp.reset(new ssdptest::Recorder(*socket));
        ready = soap.Initialize(1) == VASK_OK;
    }
    ~Core()
    {
        // The app goes first because its callback was given &counters, a member declared after
        // app, which implicit destruction would remove before it.
        app.reset();
        if (ready) {
            soap.Finalize();
        }
        ssdp.reset();
        if (!root.empty()) {
            (void)system(("rm -rf '" + root + "'").c_str());
        }
    }
    // Configures the app but leaves Start() to the caller, who can then keep this work out of the
    // measured time.
    bool Build()
    {
        app.reset(new PirlTestMediaServerApp(&db, PIRL_BENCH_FIXTURES_DIR "/mediaserver-root", root,
                                             veth.LocalIf(), kCorePort, kStreamingPort));
        if (app->Initialize() != VASK_OK) {
            return false;
        }
        app->GetInterface()->AddStartCallback([](void* user) { static_cast<Counters*>(user)->started++; },
                                              &counters);
        return app->GetInterface()->SetNwIf(veth.LocalIf().c_str()) == VASK_OK &&
               app->GetInterface()->SetFriendlyName("Bench") == VASK_OK;
    }
    size_t Alives() { return ssdp->Matching("ssdp:alive").size(); }
    // Asks for the children of "0", the ContentDirectory root; a RequestedCount of 0 means all of
    // them. Callers repeat it until it returns true.
    bool Browse()
    {
        UpnpArgument in[] = {{const_cast<char*>("ObjectID"), const_cast<char*>("0")},
                             {const_cast<char*>("BrowseFlag"), const_cast<char*>("BrowseDirectChildren")},
                             {const_cast<char*>("Filter"), const_cast<char*>("*")},
                             {const_cast<char*>("StartingIndex"), const_cast<char*>("0")},
                             {const_cast<char*>("RequestedCount"), const_cast<char*>("0")},
                             {const_cast<char*>("SortCriteria"), const_cast<char*>("")}};
        UpnpArgument* out = nullptr;
        int outCount = 0, errorCode = 0;
        const char* description = nullptr;
        int rc = soap.SendRequest(1, veth.LocalAddr().c_str(), kCorePort, "/upnp/control/ContentDirectory",
                                  "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse", in, 6, &out,
                                  &outCount, &errorCode, &description);
        soap.FreeRequest(1, out, outCount, description);
        return rc == 0;
    }
};

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StartToFirstAliveAndBrowse(benchmark::State& state)
{
    Core core;
    if (!core.ready) {
        state.SkipWithError(core.error.c_str());
        return;
    }
    double alive = 0, browse = 0;
    for (auto _ : state) {
        if (!core.Build()) {
            state.SkipWithError("the core does not initialise");
            return;
        }
        core.ssdp->Clear();
        auto t0 = std::chrono::steady_clock::now();
        core.app->GetInterface()->Start();
        if (!PirlWaitUntil([&] { return core.Alives() > 0; }, 10000, 1)) {
            state.SkipWithError("no alive");
            return;
        }
        alive += MsSince(t0);
        // Retries without a pause, so no sleep is added to the result. The limit counts from t0,
        // and so does the browse time, which therefore includes the wait for the alive.
        while (!core.Browse() && MsSince(t0) < 10000) {
        }
        double total = MsSince(t0);
        browse += total;
        // The library wants seconds: a total of 250 ms is passed as 0.25.
        state.SetIterationTime(total / 1000);
        // The reset in Build() constructs the new app before deleting the old one; dropping it
        // here keeps two from existing at once.
        core.app.reset();
    }
    state.counters["alive_ms"] = alive / state.iterations();
    state.counters["browse_ms"] = browse / state.iterations();
    state.SetLabel(g_where);
}
BENCHMARK(BM_StartToFirstAliveAndBrowse)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RestartAfterNewFriendlyName(benchmark::State& state)
{
    Core core;
    if (!core.ready || !core.Build()) {
        state.SkipWithError(core.ready ? "the core does not initialise" : core.error.c_str());
        return;
    }
    core.app->GetInterface()->Start();
    // Waits out the first start completely, so that it is not taken for the restart of round one.
    if (!PirlWaitUntil([&] { return core.counters.started.load() > 0 && core.Alives() > 0; }, 10000, 1)) {
        state.SkipWithError("the core does not start");
        return;
    }
    int round = 0;
    double browse = 0;
    for (auto _ : state) {
        core.ssdp->Clear();
        // Read before the rename: if it is 1, the wait below needs a count of 2 as well as an
        // alive, so a late alive from the old device is not enough.
        const int started = core.counters.started.load();
        auto t0 = std::chrono::steady_clock::now();
        // The counter gives "Bench 1", "Bench 2" and so on, so no round sets the name already in
        // force.
        core.app->GetInterface()->SetFriendlyName(("Bench " + std::to_string(++round)).c_str());
        if (!PirlWaitUntil([&] { return core.counters.started.load() > started && core.Alives() > 0; }, 10000,
                           1)) {
            state.SkipWithError("no alive after the rename");
            return;
        }
        // Taken before the Browse loop: here the iteration time ends at the alive, and Browse
        // shows only in browse_ms.
        state.SetIterationTime(MsSince(t0) / 1000);
        while (!core.Browse() && MsSince(t0) < 10000) {
        }
        browse += MsSince(t0);
    }
    state.counters["browse_ms"] = browse / state.iterations();
    state.SetLabel(g_where);
}
BENCHMARK(BM_RestartAfterNewFriendlyName)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
