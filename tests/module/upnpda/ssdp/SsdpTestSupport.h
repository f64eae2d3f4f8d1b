// Test support for the SSDP network tests: multicast on the loop-back interface, a plain UDP
// socket for the peer's side, and a recorder thread that keeps every datagram it receives
// (and may answer it). Only for *NetTest programs, inside their private namespace.
#ifndef SSDP_TEST_SUPPORT_H
#define SSDP_TEST_SUPPORT_H

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "PirlVethPeer.h"

namespace ssdptest
{

// lo with multicast on and the multicast route, as a device on a LAN would have.
inline bool EnableLoopbackMulticast()
{
    return PirlVethPeer::Sh("ip link set lo multicast on") == 0 &&
           PirlVethPeer::Sh("ip route replace 224.0.0.0/4 dev lo") == 0;
}

inline sockaddr_in Address(const std::string& ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

inline std::string IpOf(const sockaddr_in& a)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

// Open descriptors of this process.
inline int OpenDescriptors()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (readdir(dir) != nullptr) {
        ++n;
    }
    closedir(dir);
    return n;
}

class UdpSocket
{
  public:
    UdpSocket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void Close()
    {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    int Fd() const { return m_fd; }

    bool Bind(const std::string& ip, int port)
    {
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Address(ip, port);
        return bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Bound to the group on port 1900 and joined on the interface with that address only.
    bool JoinGroup(const std::string& interfaceIp)
    {
        int zero = 0;
        setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
        if (!Bind("239.255.255.250", 1900)) {
            return false;
        }
        ip_mreq m{};
        inet_pton(AF_INET, "239.255.255.250", &m.imr_multiaddr);
        inet_pton(AF_INET, interfaceIp.c_str(), &m.imr_interface);
        return setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
    }
    // Multicast leaves through the interface with that address.
    bool SetMulticastInterface(const std::string& interfaceIp)
    {
        in_addr a{};
        inet_pton(AF_INET, interfaceIp.c_str(), &a);
        unsigned char loop = 1;
        setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        // Emulators without the option: the route of the group (on lo in these tests) decides.
        return setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0 || errno == ENOPROTOOPT;
    }
    bool SendTo(const std::string& text, const sockaddr_in& to)
    {
        return sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(text.size());
    }
    bool SendToGroup(const std::string& text) { return SendTo(text, Address("239.255.255.250", 1900)); }
    // One datagram within timeoutMs.
    bool Receive(int timeoutMs, std::string* text, sockaddr_in* from = nullptr)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            return false;
        }
        char buffer[2048];
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n < 0) {
            return false;
        }
        text->assign(buffer, static_cast<size_t>(n));
        if (from != nullptr) {
            *from = sender;
        }
        return true;
    }
    int LocalPort() const
    {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }

  private:
    int m_fd;
};

struct Datagram {
    std::string text;
    sockaddr_in from;
    int64_t atMs; // PirlNowMs() at receipt
};

// Records every datagram of one socket on a thread of its own; the answer function (when
// set) runs on that thread for each datagram.
class Recorder
{
  public:
    typedef std::function<void(const Datagram&)> Answer;

    explicit Recorder(UdpSocket& socket, Answer answer = nullptr)
        : m_socket(socket), m_answer(answer), m_running(true), m_thread([this] { run(); })
    {
    }
    ~Recorder()
    {
        m_running = false;
        m_thread.join();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Datagram> Get() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_datagrams;
    }
    // Datagrams that contain the text.
    std::vector<Datagram> Matching(const std::string& text) const
    {
        std::vector<Datagram> out;
        for (const Datagram& d : Get()) {
            if (d.text.find(text) != std::string::npos) {
                out.push_back(d);
            }
        }
        return out;
    }
    bool WaitFor(const std::string& text, size_t count, int timeoutMs) const
    {
        return PirlWaitUntil([&] { return Matching(text).size() >= count; }, timeoutMs, 5);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_datagrams.clear();
    }

  private:
    void run()
    {
        while (m_running) {
            Datagram d;
            if (!m_socket.Receive(50, &d.text, &d.from)) {
                continue;
            }
            d.atMs = PirlNowMs();
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_datagrams.push_back(d);
            }
            if (m_answer) {
                m_answer(d);
            }
        }
    }

    UdpSocket& m_socket;
    Answer m_answer;
    std::atomic<bool> m_running;
    mutable std::mutex m_mutex;
    std::vector<Datagram> m_datagrams;
    std::thread m_thread;
};

} // namespace ssdptest

#endif
