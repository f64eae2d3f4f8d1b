// Throughput of the device side over loopback: SOAP actions per second from our SOAP client
// against a hosted echo action (eight client threads, eight server workers), and NOTIFY
// deliveries per second from the GENA device to five subscriptions of our control point (as
// many as one host may hold of a path's ten).
// The process first moves into a private network namespace of its own (lo up), so its fixed
// ports and its SSDP advertisements touch nothing else; where no namespace can be made it
// stays on the loopback of the current one.
#include <benchmark/benchmark.h>

#include <net/if.h>
#include <sched.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../tests/module/upnpda/ssdp/SsdpDescriptions.h"
#include "PirlBenchNamespace.h"
#include "PplThread.h"
#include "PplTime.h"
#include "UpnpDev.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaDevice.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpSimulSoapClient.h"
#include "UpnpStatus.h"

namespace
{

const char* const kType = "urn:schemas-upnp-org:service:RenderingControl:1";
const int kDevicePort = 28080;
const int kControlPointPort = 28081;
const int kSubscribers = 5;

int EchoAction(const char*, const char* action, int argc, Arguments* argv)
{
    std::vector<Arguments*> outs;
    for (int i = 0; i < argc; ++i) {
        outs.push_back(&argv[i]);
    }
    return UpnpSoapReplyActionAnswer(action, argc, outs.data(), kType);
}

void OnSubscribe(const char* path, const char* sid)
{
    Arguments volume[] = {{(char*)"Volume", (char*)"0"}};
    UpnpGenaInitialNotify(path, sid, nullptr, 1, volume);
}

class CountingObserver : public UpnpGenaEventObserver
{
  public:
    void Notify(const UpnpGenaEvent*) override { m_count++; }
    std::atomic<long> m_count{0};
};

int64_t nowMs()
{
    PplTime t;
    PplGetTickTime(&t);
    return t.sec * 1000 + t.usec / 1000;
}

// A network namespace belongs to a thread: the move happens on the main thread at load,
// before the benchmark threads and the stack's threads exist, so that all of them share it.
struct PrivateNamespace {
    PrivateNamespace() { pirlbench::EnterPrivateNamespace(); }
} g_namespace;

// The hosted service and the control point, made once per process.
struct Stack {
    std::string description = ssdptest::ExampleRoot();
    UpnpSimulSoapClient pool;
    UpnpGenaControlPoint cp;
    CountingObserver observer;
    std::vector<std::unique_ptr<UpnpGenaSubscription>> subscriptions;
    bool ready = false;

    Stack()
    {
        const UpnpAddress device[] = {{"127.0.0.1", kDevicePort}};
        const UpnpAddress local[] = {{"127.0.0.1", kControlPointPort}};
        ready = UpnpDevInit(device, 1, nullptr) == 0 &&
                UpnpSsdpRegisterDeviceDescription("/desc.xml", description.c_str()) == 0 &&
                UpnpSoapBindCallback("/ctl", EchoAction) == 0 &&
                UpnpGenaDeviceRegistCallback("/evt", OnSubscribe) == 0 && UpnpDevStart() == 0 &&
                pool.Initialize(8) == 0 && cp.Initialize(kSubscribers) == 0 &&
                cp.Start(local, 1, nullptr) == 0;
        const std::string url = "http://127.0.0.1:" + std::to_string(kDevicePort) + "/evt";
        for (int i = 0; ready && i < kSubscribers; ++i) {
            subscriptions.emplace_back(new UpnpGenaSubscription(&observer));
            UpnpGenaSubscription* s = subscriptions.back().get();
            UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
            ready = s->SetEventSubURL(url.c_str()) == 0 &&
                    s->SetCallbackPath(("/cb" + std::to_string(i)).c_str()) == 0 &&
                    subscribe.Execute(&cp, s) == 0;
        }
        // The initial events.
        int64_t deadline = nowMs() + 10000;
        while (ready && observer.m_count.load() < kSubscribers && nowMs() < deadline) {
            PplThreadSleep(10);
        }
    }
    ~Stack()
    {
        pool.Finalize();
        cp.Finalize();
        UpnpDevFinish();
    }
};

Stack& stack()
{
    static Stack instance;
    return instance;
}

void BM_SoapActionsPerSecond(benchmark::State& state)
{
    Stack& s = stack();
    if (!s.ready) {
        state.SkipWithError("device stack not started");
        return;
    }
    char name[] = "DesiredVolume";
    char value[] = "42";
    const UpnpArgument in[] = {{name, value}};
    const unsigned int id = (unsigned int)state.thread_index() + 1;
    for (auto _ : state) {
        UpnpArgument* out = nullptr;
        int outCount = 0;
        int errorCode = 0;
        const char* errorDescription = nullptr;
        int result = s.pool.SendRequest(id, "127.0.0.1", kDevicePort, "/ctl", kType, "SetVolume", in, 1, &out,
                                        &outCount, &errorCode, &errorDescription);
        s.pool.FreeRequest(id, out, outCount, errorDescription);
        if (result != 0) {
            state.SkipWithError(("action failed: " + std::to_string(result)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoapActionsPerSecond)->Threads(8)->UseRealTime();

void BM_NotifyDeliveriesToFiveSubscribers(benchmark::State& state)
{
    Stack& s = stack();
    if (!s.ready) {
        state.SkipWithError("device stack not started");
        return;
    }
    const int batch = 16; // events per iteration, well inside the 64-entry queue
    Arguments volume[] = {{(char*)"Volume", (char*)"1"}};
    for (auto _ : state) {
        long target = s.observer.m_count.load() + (long)batch * kSubscribers;
        for (int i = 0; i < batch; ++i) {
            while (UpnpGenaNotify("/evt", nullptr, 1, volume) == UPNP_ERR_GENA_QUEUE_FULL) {
                PplThreadSleep(1);
            }
        }
        int64_t deadline = nowMs() + 30000;
        while (s.observer.m_count.load() < target && nowMs() < deadline) {
            PplThreadSleep(1);
        }
        if (s.observer.m_count.load() < target) {
            state.SkipWithError("deliveries missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch * kSubscribers);
}
BENCHMARK(BM_NotifyDeliveriesToFiveSubscribers)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
