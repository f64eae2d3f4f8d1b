// The control point's remote-device paths on loopback: an action round trip (create,
// send, read the out-arguments) against a small served device, from one thread and from
// several, and GetDevice of a three-device description (fetch, parse, tree, pool records).
// The device is a minimal HTTP responder in this program; nothing leaves 127.0.0.1.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UpnpArgumentsConverter.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "upnpCpDiscovery.h"
#include "upnpCpDiscoveryPool.h"

namespace
{

// The description, the SOAP answer and the service object in Setup all take the type from here, so
// they agree with each other.
const char kType[] = "urn:schemas-upnp-org:service:RenderingControl:1";

// Wraps a body in a complete answer. Content-Length is computed from the body, and "Connection:
// close" matches the responder, which closes each connection after one reply.
std::string Http(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Service()
{
    return std::string("<service><serviceType>") + kType +
           "</serviceType><serviceId>urn:upnp-org:serviceId:RC</serviceId><SCPDURL>/scpd.xml</SCPDURL>"
           "<controlURL>/ctl</controlURL><eventSubURL>/evt</eventSubURL></service>";
}

// The inside text goes in before the closing tag. It can hold a service list, a device list or
// both, which is how devices are nested.
std::string Device(const std::string& udn, const std::string& inside)
{
    return "<device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType><friendlyName>F"
           "</friendlyName><manufacturer>M</manufacturer><modelName>B</modelName><UDN>" +
           udn + "</UDN>" + inside + "</device>";
}

// A root device with two embedded ones, of which the first has a service and the second has none.
// The root's UDN, uuid:bench, is the one that Setup puts in the pool and GetDevice asks for.
const std::string kDescription =
    "<?xml version=\"1.0\"?><root "
    "xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major><minor>0"
    "</minor></specVersion>" +
    Device("uuid:bench", "<serviceList>" + Service() + "</serviceList><deviceList>" +
                             Device("uuid:bench-1", "<serviceList>" + Service() + "</serviceList>") +
                             Device("uuid:bench-2", "") + "</deviceList>") +
    "</root>";

// Describes the single action GetVolume, with Channel going in and CurrentVolume coming out. The
// GetVolume class uses the same names, so a change has to be made in both places.
const std::string kScpd =
    "<?xml version=\"1.0\"?><scpd "
    "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1</major><minor>0"
    "</minor></specVersion><actionList><action><name>GetVolume</name><argumentList><argument><name>Channel</"
    "name>"
    "<direction>in</direction><relatedStateVariable>C</relatedStateVariable></argument><argument><name>"
    "CurrentVolume</name><direction>out</direction><relatedStateVariable>V</relatedStateVariable></argument>"
    "</argumentList></action></actionList><serviceStateTable><stateVariable><name>C</name><dataType>string"
    "</dataType></stateVariable><stateVariable><name>V</name><dataType>ui2</dataType></stateVariable>"
    "</serviceStateTable></scpd>";

// The volume of 42 is what BM_ActionRoundTrip compares with, to see that the out-argument really
// made its way back.
const std::string kSoap =
    std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/"
                "soap/envelope/\" "
                "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:GetVolumeResponse "
                "xmlns:u=\"") +
    kType + "\"><CurrentVolume>42</CurrentVolume></u:GetVolumeResponse></s:Body></s:Envelope>";

// Answers each connection by the path of its request line, then closes it.
class Responder
{
  public:
    // The port stays 0 in the zeroed address, so the kernel picks a free one, and getsockname
    // reads it back for Url(). The socket is listening before the threads start, and they all
    // accept from it.
    Responder()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 128);
        socklen_t length = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 8; ++i) {
            m_threads.emplace_back([this] { run(); });
        }
    }
    // The socket is closed only after the joins, so no worker is left using a closed descriptor,
    // whose number might already belong to something else.
    ~Responder()
    {
        m_stop = true;
        for (std::thread& t : m_threads) {
            t.join();
        }
        close(m_fd);
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

  private:
    void run()
    {
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            // The 20 ms limit lets an idle worker come round to look at m_stop.
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) {
                continue;
            }
            serve(c);
            close(c);
        }
    }
    // Reads one request completely, headers and body, and then sends one answer. The caller closes
    // the connection, also when this returns early.
    void serve(int c)
    {
        std::string data;
        char buffer[4096];
        // Bounds the wait: 500 turns of at most 10 ms each are about 5 s for a silent client.
        for (int waits = 0; waits < 500; ++waits) {
            size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = data.find("Content-Length:");
                if (length == std::string::npos) {
                    length = data.find("CONTENT-LENGTH:");
                }
                // "Content-Length:" has 15 characters, and stoul skips the blank after it and
                // stops at the line's end. A request without the header, such as a plain GET,
                // wants 0 body bytes.
                size_t want = length != std::string::npos ? std::stoul(data.substr(length + 15)) : 0;
                // The 4 is the blank line's own length. With the header end found at 180 and a
                // length of 300, the request is complete at 484 bytes.
                if (data.size() >= end + 4 + want) {
                    break;
                }
            }
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) {
                continue;
            }
            ssize_t n = recv(c, buffer, sizeof buffer, 0);
            // The client has closed the connection or the read failed, so there is nobody to
            // answer.
            if (n <= 0) {
                return;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        // The SOAP answer is the default, so a POST to /ctl needs no test of its own. The blanks
        // around the two paths tie the match to a whole request target, as in "GET /d.xml
        // HTTP/1.1".
        const std::string* body = &kSoap;
        if (data.find(" /d.xml ") != std::string::npos) {
            body = &kDescription;
        } else if (data.find(" /scpd.xml ") != std::string::npos) {
            body = &kScpd;
        }
        std::string reply = Http(*body);
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error;
        // otherwise SIGPIPE would end the benchmark.
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        // The argument is set only if the base class constructor reported no error. A failure to
        // set it is kept in m_error in the same way.
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = converter.SetValue("Channel", "Master");
        }
    }
    // Starts at 0, so a round trip that never stores the answer cannot pass the comparison with
    // 42.
    unsigned int volume = 0;

  protected:
    // Takes CurrentVolume out of the answered action into volume, and turns the converter's result
    // into an action error code for the base class.
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        return UpnpCpService::convertActionOutArgError(converter.GetValue("CurrentVolume", &volume));
    }
};

// The daemon without interfaces (no SSDP), one started control point with a SOAP slot per
// benchmark thread, and the pool marked started so that GetDevice runs.
struct Setup {
    Setup()
    {
        daemon.Start(nullptr);
        cp.reset(new UpnpGenericCP(false));
        // Eight slots cover the largest registered run, which has four threads. The number is set
        // before the control point starts.
        cp->SetSoapNum(8);
        cp->Start();
        upnpCpDiscoveryPool::GetInstance()->Start();
        // All URLs carry the port that the responder was given at run time. That works because
        // device, as a member, is fully constructed before this body runs.
        service.reset(new UpnpCpService(cp.get(), new UpnpCpServiceInfo(device.Url("/d.xml").c_str(), kType,
                                                                        "id", device.Url("/evt").c_str(),
                                                                        device.Url("/ctl").c_str(),
                                                                        device.Url("/scpd.xml").c_str())));
        // Stands in for an SSDP announcement: it ties uuid:bench to the description's URL, so
        // GetDevice finds where to fetch it although no datagram was received.
        upnpCpDiscovery record;
        record.SetInfo("uuid:bench", "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr,
                       device.Url("/d.xml").c_str(), 1800, nullptr);
        upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
        int slot = 0;
        // Add_NoLock is called with the pool's lock held, so the lock and unlock have to stay
        // around it.
        pool->Lock();
        pool->Add_NoLock(&record, &slot);
        pool->Unlock();
    }
    Responder device;
    UpnpGenericCPDaemon daemon;
    std::unique_ptr<UpnpGenericCP> cp;
    std::unique_ptr<UpnpCpService> service;
};

Setup& Shared()
{
    // Initialisation of a local static is thread-safe, which matters because the threads of one
    // benchmark can arrive here together. The object is never deleted, so its threads serve until
    // the process ends.
    static Setup* setup = new Setup();
    return *setup;
}

void BM_ActionRoundTrip(benchmark::State& state)
{
    Setup& setup = Shared();
    for (auto _ : state) {
        // A new action for each pass, so creating and destroying it is part of the measured round
        // trip.
        GetVolume action(setup.service.get());
        int rc = action.Execute();
        // Both the return code and the value are checked, as a call could report success without
        // having delivered the volume.
        if (rc != 0 || action.volume != 42) {
            state.SkipWithError(("action failed: " + std::to_string(rc)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is used because a round trip is mostly waiting for the responder's threads, which CPU
// time would not show.
BENCHMARK(BM_ActionRoundTrip)->Threads(1)->Threads(4)->UseRealTime();

void BM_GetDeviceThreeDevices(benchmark::State& state)
{
    Setup& setup = Shared();
    for (auto _ : state) {
        int error = 0;
        // The unique_ptr owns the returned root and deletes it at the end of the pass, so the time
        // includes releasing the device as well as fetching and parsing it.
        std::unique_ptr<UpnpCpGenericDevice> root(setup.cp->GetDevice("uuid:bench", &error));
        if (!root) {
            state.SkipWithError("GetDevice failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDeviceThreeDevices)->UseRealTime();

} // namespace
