// Discovery through the whole application control point: the time from the first NOTIFY to
// every simulated device being active in the device list, and the process's peak resident
// memory, for several sizes up to the 128-record pool. The devices are one small HTTP
// server serving a description and an SCPD per UDN (root devices only), announced by NOTIFY
// on lo. The process moves into a private network namespace of its own first; where none
// can be made the benchmark does not run (it multicasts).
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
#include "UpnpCpSsdpInfo.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskThreadFactory.h"

namespace
{

const char kType[] = "urn:schemas-upnp-org:device:MediaRenderer:1";

bool enterPrivateNamespace()
{
    static int state = -1;
    if (state < 0) {
        bool entered = unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq request{};
        strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = entered && s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0;
        if (up) {
            request.ifr_flags |= IFF_UP | IFF_MULTICAST;
            up = ioctl(s, SIOCSIFFLAGS, &request) == 0;
        }
        if (s >= 0) {
            close(s);
        }
        up = up && system("ip route replace 224.0.0.0/4 dev lo 2>/dev/null") == 0;
        state = up ? 1 : 0;
    }
    return state == 1;
}

std::string description(const std::string& udn)
{
    return "<?xml version=\"1.0\"?><root "
           "xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><device><deviceType>" +
           std::string(kType) + "</deviceType><friendlyName>bench " + udn +
           "</friendlyName><manufacturer>pirl</manufacturer><modelName>bench</modelName><UDN>" + udn +
           "</UDN><serviceList><service><serviceType>urn:schemas-upnp-org:service:RenderingControl:1</"
           "serviceType>"
           "<serviceId>urn:upnp-org:serviceId:RC</serviceId><SCPDURL>/scpd.xml</SCPDURL><controlURL>/ctl</"
           "controlURL>"
           "<eventSubURL>/evt</eventSubURL></service></serviceList></device></root>";
}

const char kScpd[] =
    "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1"
    "</major><minor>0</minor></specVersion><actionList><action><name>GetVolume</name></action>"
    "</actionList><serviceStateTable><stateVariable sendEvents=\"no\"><name>Volume</name>"
    "<dataType>ui2</dataType></stateVariable></serviceStateTable></scpd>";

// The simulated devices' HTTP server: /d/<udn>.xml and /scpd.xml, one answer per connection.
class DeviceServer
{
  public:
    DeviceServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_fd, 256);
        m_thread = std::thread([this] { run(); });
    }
    ~DeviceServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    int Port() const { return m_port; }

  private:
    void run()
    {
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) {
                continue;
            }
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) {
                continue;
            }
            std::string head;
            char buf[2048];
            for (int i = 0; i < 100 && head.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 100) != 1) {
                    continue;
                }
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                head.append(buf, static_cast<size_t>(n));
            }
            size_t sp = head.find(' ');
            size_t sp2 = sp == std::string::npos ? sp : head.find(' ', sp + 1);
            std::string path = sp2 == std::string::npos ? "" : head.substr(sp + 1, sp2 - sp - 1);
            std::string body;
            if (path == "/scpd.xml") {
                body = kScpd;
            } else if (path.compare(0, 3, "/d/") == 0 && path.size() > 7) {
                body = description(path.substr(3, path.size() - 7));
            }
            std::string answer =
                body.empty() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                             : "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!write(c, answer.data(), answer.size());
            close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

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

void BM_DiscoveryToActive(benchmark::State& state)
{
    if (!enterPrivateNamespace()) {
        state.SkipWithError("no private network namespace (the benchmark multicasts)");
        return;
    }
    const int devices = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DeviceServer server;
        UpnpGenericCPDaemon daemon;
        if (daemon.Start(nullptr) != 0 || UpnpGenericCP::AddNwIf("lo", nullptr) != 0 ||
            UpnpGenericCP::Enable("lo", nullptr) != 0) {
            state.SkipWithError("the discovery daemon did not start on lo");
            return;
        }
        VaskThreadFactoryImpl threads(-1, -1);
        CclNacImpl nac(128, 128, 64);
        CclRejectedExecutionListener rejections;
        CclBlockingQueue advQueue(256, 4);
        CclBlockingQueue msQueue(16, 4);
        CclThreadPoolExecutor adv(advQueue, threads, &rejections);
        CclThreadPoolExecutor ms(msQueue, threads, &rejections);
        adv.Start(1, 1, 0);
        ms.Start(1, 1, 0);
        std::unique_ptr<UpnpGenericCP> generic(new UpnpGenericCP(true));
        generic->SetEventPort(40500);
        CclDeviceList list(128);
        std::unique_ptr<BenchControlPoint> cp(new BenchControlPoint(*generic, nac, list, adv, ms, 128));
        generic->Start();

        int sock = socket(AF_INET, SOCK_DGRAM, 0);
        in_addr lo{};
        inet_pton(AF_INET, "127.0.0.1", &lo);
        setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(1900);
        inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
        // The start's own M-SEARCH counts against the pending limit of 128: let it finish.
        for (int waited = 0; waited < 10000 && cp->GetPendingCount() > 0; waited += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < devices; ++i) {
            const std::string udn = "uuid:bench-" + std::to_string(i);
            const std::string notify = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: "
                                       "max-age=1800\r\nLOCATION: http://127.0.0.1:" +
                                       std::to_string(server.Port()) + "/d/" + udn + ".xml\r\nNT: " + kType +
                                       "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn +
                                       "::" + kType + "\r\n\r\n";
            sendto(sock, notify.data(), notify.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
        }
        bool all = false;
        for (int waited = 0; waited < 20000 && !all; waited += 5) {
            all = activeCount(*cp, list) >= devices;
            if (!all) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(sock);
        state.SetIterationTime(seconds);
        if (!all) {
            state.SkipWithError("not every device became active within 20 s");
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
        state.counters["devices"] = devices;
        generic->Stop();
        cp.reset();
        adv.Stop();
        ms.Stop();
        generic.reset();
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

} // namespace
