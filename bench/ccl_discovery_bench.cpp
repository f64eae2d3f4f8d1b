// Discovery through the whole application control point: the time from the first NOTIFY, or
// from the start's search, to every simulated device being active in the device list, and
// the process's peak resident memory. The devices (root devices only, one HTTP server for
// all, one SSDP responder) are simulated in this process on lo. The process moves into a
// private network namespace of its own first; where none can be made the benchmark does
// not run (it multicasts).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "CclAliveCommand.h"
#include "CclBlockingQueue.h"
#include "CclByebyeCommand.h"
#include "CclControlPoint.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclMSearchCommand.h"
#include "CclNacEntry.h"
#include "CclNacImpl.h"
#include "CclRejectedExecutionListener.h"
#include "CclThreadPoolExecutor.h"
#include "PirlBenchNamespace.h"
#include "PirlSimulatedDevices.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskThreadFactory.h"

namespace
{

class BenchControlPoint : public CclControlPoint
{
  public:
    using CclControlPoint::CclControlPoint;
    ~BenchControlPoint() override { WaitForPendingCommands(); }
    bool IsSupported(char const*) const override { return true; }
    CclDevice* CreateDevice(CclNacEntry const* entry) override
    {
        return entry == nullptr
                   ? new CclDevice()
                   : new CclDevice(entry->GetUDN(), entry->GetFriendlyName(), entry->GetMacAddress());
    }
    CclAdvertisementCommand* CreateAliveCommand(UpnpCpSsdpInfo const& info) override
    {
        return new CclAliveCommand(this, info.GetUDN());
    }
    CclAdvertisementCommand* CreateByebyeCommand(UpnpCpSsdpInfo const& info) override
    {
        return new CclByebyeCommand(this, info.GetUDN());
    }
    CclAdvertisementCommand* CreateMSearchCommand(unsigned int mx, char const* target) override
    {
        return new CclMSearchCommand(this, target != nullptr ? target : "ssdp:all", mx);
    }
};

int activeCount(CclControlPoint& cp, CclDeviceList& list)
{
    VaskMutexGuard guard(cp.GetDeviceListMutex());
    int n = 0;
    for (int i = 0; i < list.Size(); ++i) {
        n += list.GetDeviceAt(i)->GetDeviceState() == CCL_DEVICE_STATE_ACTIVE;
    }
    return n;
}

// The control point as the application builds it: four advertisement workers.
struct Stack {
    Stack()
        : threads(-1, -1), nac(128, 128, 64), advQueue(128, 4), msQueue(16, 4),
          adv(advQueue, threads, &rejections), ms(msQueue, threads, &rejections),
          generic(new UpnpGenericCP(true)), list(128)
    {
        adv.Start(4, 4, 0);
        ms.Start(1, 1, 0);
        generic->SetEventPort(40500);
        cp.reset(new BenchControlPoint(*generic, nac, list, adv, ms, 128));
    }
    ~Stack()
    {
        generic->Stop();
        cp.reset();
        adv.Stop();
        ms.Stop();
        generic.reset();
    }
    // Waits up to 20 s for count active records; the seconds since start, or -1.
    double waitActive(int count, std::chrono::steady_clock::time_point start)
    {
        for (int waited = 0; waited < 20000; waited += 2) {
            if (activeCount(*cp, list) >= count) {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }

    VaskThreadFactoryImpl threads;
    CclNacImpl nac;
    CclRejectedExecutionListener rejections;
    CclBlockingQueue advQueue;
    CclBlockingQueue msQueue;
    CclThreadPoolExecutor adv;
    CclThreadPoolExecutor ms;
    std::unique_ptr<UpnpGenericCP> generic;
    CclDeviceList list;
    std::unique_ptr<BenchControlPoint> cp;
};

bool startDaemon(UpnpGenericCPDaemon& daemon)
{
    return daemon.Start(nullptr) == 0 && UpnpGenericCP::AddNwIf("lo", nullptr) == 0 &&
           UpnpGenericCP::Enable("lo", nullptr) == 0;
}

void report(benchmark::State& state, double seconds, int devices)
{
    if (seconds < 0) {
        state.SkipWithError("not every device became active within 20 s");
        return;
    }
    state.SetIterationTime(seconds);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    state.counters["devices"] = devices;
}

// From the first NOTIFY to every announced device active.
void BM_DiscoveryToActive(benchmark::State& state)
{
    if (!pirlbench::EnterMulticastNamespace()) {
        state.SkipWithError("no private network namespace (the benchmark multicasts)");
        return;
    }
    const int devices = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pirlsim::SimulatedDevices sim(devices, "uuid:bench-");
        sim.SetAnswering(false);
        UpnpGenericCPDaemon daemon;
        if (!sim.Start() || !startDaemon(daemon)) {
            state.SkipWithError("the simulated devices or the discovery daemon did not start on lo");
            return;
        }
        double seconds = -1;
        {
            Stack stack;
            stack.generic->Start();
            // The start's own M-SEARCH counts against the pending limit of 128: let it finish.
            for (int waited = 0; waited < 10000 && stack.cp->GetPendingCount() > 0; waited += 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < devices; ++i) {
                sim.SendToGroup(sim.Alive(i));
            }
            seconds = stack.waitActive(devices, start);
        }
        report(state, seconds, devices);
        daemon.Stop();
    }
}
BENCHMARK(BM_DiscoveryToActive)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the start's search (every target, MX 1) to all 128 devices active, as 128 devices
// answer it, three answers each to each of its three datagrams: case 0 all at once, case 1
// spread over 250 ms, case 2 at once with every HTTP answer 10 ms late.
void BM_SearchToListed(benchmark::State& state)
{
    if (!pirlbench::EnterMulticastNamespace()) {
        state.SkipWithError("no private network namespace (the benchmark multicasts)");
        return;
    }
    static const char* const kCases[] = {"answers at once", "answers spread over 0.25 s",
                                         "10 ms per HTTP answer"};
    const int which = static_cast<int>(state.range(0));
    const int devices = 128;
    state.SetLabel(kCases[which]);
    for (auto _ : state) {
        pirlsim::SimulatedDevices sim(devices, "uuid:bench-");
        sim.SetAnswerSpreadMs(which == 1 ? 250 : 0);
        sim.SetHttpDelayMs(which == 2 ? 10 : 0);
        UpnpGenericCPDaemon daemon;
        if (!sim.Start() || !startDaemon(daemon)) {
            state.SkipWithError("the simulated devices or the discovery daemon did not start on lo");
            return;
        }
        double seconds = -1;
        {
            Stack stack;
            const auto start = std::chrono::steady_clock::now();
            stack.generic->Start();
            seconds = stack.waitActive(devices, start);
        }
        report(state, seconds, devices);
        daemon.Stop();
    }
}
BENCHMARK(BM_SearchToListed)
    ->ArgName("case")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
