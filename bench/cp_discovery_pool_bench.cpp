// The discovery pool's hot path, which every SSDP datagram goes through: alive and search
// response records (parsed once beforehand) handled against a full pool of 128 devices;
// messages per second.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "UpnpCpSsdpInfo.h"
#include "upnpCpDiscoveryPool.h"

namespace
{

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";

sockaddr_in Sender()
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(1900);
    inet_pton(AF_INET, "198.18.0.2", &a.sin_addr);
    return a;
}

// The base has 12 digits, so adding a small n keeps the last UUID group at full length: n = 5
// gives 100000000005.
std::string Udn(int n)
{
    return "uuid:4d696e69-444c-164e-9d41-" + std::to_string(100000000000LL + n);
}

// Builds a search response, with the type in ST, or an ssdp:alive NOTIFY, with the type in NT.
// Both carry the same USN form, UDN::type, so either kind can refer to the same device.
std::unique_ptr<UpnpCpSsdpInfo> Parse(bool response, const std::string& udn)
{
    std::string text =
        response
            ? "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: http://198.18.0.2:8200/"
              "rootDesc.xml\r\nSERVER: Linux/5 UPnP/1.0 Test/1\r\nST: " +
                  std::string(kType) + "\r\nUSN: " + udn + "::" + kType + "\r\n\r\n"
            : "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: "
              "http://198.18.0.2:8200/rootDesc.xml\r\nNT: " +
                  std::string(kType) +
                  "\r\nNTS: ssdp:alive\r\nSERVER: Linux/5 UPnP/1.0 Test/1\r\nUSN: " + udn + "::" + kType +
                  "\r\n\r\n";
    int error = 0;
    return std::unique_ptr<UpnpCpSsdpInfo>(
        response ? UpnpCpSsdpInfo::ParseSearchResponse(&text[0], Sender(), &error)
                 : UpnpCpSsdpInfo::ParseAdvertisement(&text[0], Sender(), &error));
}

// Does nothing, so the timings hold the pool's own work and not that of a receiver.
void Ignore(UpnpCpSsdpInfo*, void*, void*) {}

// A started pool holding 128 devices, and one message per device (or for unknown devices).
struct FullPool {
    // The pool is always filled by alive messages for devices 0 to 127; response and offset shape
    // only the messages replayed later.
    explicit FullPool(bool response, int offset = 0)
    {
        pool = upnpCpDiscoveryPool::GetInstance();
        pool->Init();
        pool->RegisterNotifyCallback(&Ignore, nullptr, nullptr);
        pool->Start();
        for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
            std::unique_ptr<UpnpCpSsdpInfo> alive = Parse(false, Udn(i));
            pool->AdvertiseHandlerForInstance(alive.get(), nullptr);
            messages.push_back(Parse(response, Udn(i + offset)));
        }
    }
    // The pool is a singleton, and the library may call a benchmark function several times.
    // Destroying it lets each call start from a new pool.
    ~FullPool() { upnpCpDiscoveryPool::Destroy(); }

    upnpCpDiscoveryPool* pool;
    std::vector<std::unique_ptr<UpnpCpSsdpInfo>> messages;
};

void Run(benchmark::State& state, FullPool& full)
{
    size_t i = 0;
    for (auto _ : state) {
        full.pool->AdvertiseHandlerForInstance(full.messages[i].get(), nullptr);
        // Steps through the messages in turn and wraps from 127 to 0, so successive lookups hit
        // different devices.
        i = (i + 1) % full.messages.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AliveKnownDevice(benchmark::State& state)
{
    FullPool full(false);
    Run(state, full);
}
BENCHMARK(BM_AliveKnownDevice);

void BM_AliveUnknownDeviceFullTable(benchmark::State& state)
{
    // With offset 1000 the messages name devices 1000 to 1127, none of which is among the 0 to 127
    // in the pool.
    FullPool full(false, 1000);
    Run(state, full);
}
BENCHMARK(BM_AliveUnknownDeviceFullTable);

void BM_SearchResponseKnownDevice(benchmark::State& state)
{
    FullPool full(true);
    Run(state, full);
}
BENCHMARK(BM_SearchResponseKnownDevice);

} // namespace
