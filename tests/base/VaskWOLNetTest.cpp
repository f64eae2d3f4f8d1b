// Wake-on-LAN over the veth fixture: the packet must arrive on the peer, addressed to the
// subnet broadcast, whatever the MAC spelling; malformed MAC texts send nothing.
#include "VaskWOL.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PirlVethPeer.h"
#include "VaskStatus.h"

namespace
{

const unsigned short kPort = 40009;

// The destination is kept as dotted text so that it can be compared directly with
// peer.Broadcast().
struct Datagram {
    std::string data;
    std::string destination;
};

// One record per datagram on the pipe: length (int), destination (in_addr), the bytes.
int ReceiveInPeer(int readyFd, int resultFd, int expected)
{
    // Each failing stage returns its own code, from 2 for the socket setup to 6 for the result
    // pipe; 0 means that all expected datagrams were forwarded.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // IP_PKTINFO makes the kernel attach the destination address to each datagram. The source
    // address that recvmsg can also give would not show whether the packet went to the broadcast
    // address.
    if (s < 0 || setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        return 2;
    }
    char c = 1;
    // The byte goes out only after bind: a datagram sent to a port that nobody has bound is lost,
    // not queued.
    if (write(readyFd, &c, 1) != 1) {
        return 3;
    }
    for (int i = 0; i < expected; ++i) {
        pollfd p = {s, POLLIN, 0};
        // A missing datagram ends the child with code 4 after ten seconds instead of leaving it
        // blocked in recvmsg.
        if (poll(&p, 1, 10000) != 1) {
            return 4;
        }
        char buf[512];
        char control[256];
        iovec iov = {buf, sizeof buf};
        msghdr msg;
        memset(&msg, 0, sizeof msg);
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(s, &msg, 0);
        if (n < 0) {
            return 5;
        }
        in_addr destination;
        destination.s_addr = 0;
        for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm != nullptr; cm = CMSG_NXTHDR(&msg, cm)) {
            if (cm->cmsg_level == IPPROTO_IP && cm->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                memcpy(&info, CMSG_DATA(cm), sizeof info);
                destination = info.ipi_addr;
            }
        }
        int length = static_cast<int>(n);
        if (write(resultFd, &length, sizeof length) != sizeof length ||
            write(resultFd, &destination, sizeof destination) != sizeof destination ||
            write(resultFd, buf, static_cast<size_t>(n)) != n) {
            return 6;
        }
    }
    close(s);
    return 0;
}

// A pipe read may return fewer bytes than asked for, so this loops until n bytes are in. End of
// file or an error gives false, even when part of the data has arrived.
bool ReadAll(int fd, void* buf, size_t n)
{
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Reads until the pipe reports end of file, so every write end must be closed first. A record cut
// off in the middle is dropped.
std::vector<Datagram> ReadRecords(int fd)
{
    std::vector<Datagram> out;
    int length = 0;
    while (ReadAll(fd, &length, sizeof length)) {
        in_addr destination;
        std::string data(static_cast<size_t>(length), '\0');
        if (!ReadAll(fd, &destination, sizeof destination) || !ReadAll(fd, &data[0], data.size())) {
            break;
        }
        out.push_back({data, inet_ntoa(destination)});
    }
    return out;
}

// Six 0xff bytes and then the MAC sixteen times: 6 + 16 * 6 = 102 bytes, the size checked at the
// end of the test.
std::string MagicPacket(const unsigned char mac[6])
{
    std::string p(6, '\xff');
    for (int i = 0; i < 16; ++i) {
        p.append(reinterpret_cast<const char*>(mac), 6);
    }
    return p;
}

TEST(VaskWOLNet, SpellingsOfOneMacSendTheSamePacketToTheBroadcastAddress)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();

    const char* valid[] = {"0A:1B:2C:3D:4E:5F", "0a-1b-2c-3d-4e-5f", "0a1B2c3D4e5F", " 0a 1b.2c/3d-4e:5f "};
    const int kExpected = static_cast<int>(sizeof valid / sizeof valid[0]);

    int ready[2], results[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(results));
    pid_t child = peer.StartInPeer([&] { return ReceiveInPeer(ready[1], results[1], kExpected); });
    // The parent gives up its copies of the write ends. Otherwise ReadRecords would never see end
    // of file, and the read below would hang if the child failed before it was ready.
    close(ready[1]);
    close(results[1]);
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    close(ready[0]);

    // Refused texts go first: had any of them sent a packet, it would be received first.
    struct Case {
        const char* mac;
        const char* why;
    };
    const Case refused[] = {
        {"0A:1B:2C:3D:4E", "five pairs"},
        {"0A:1B:2C:3D:4E:5F:60", "seven pairs"},
        {"0A1B2C3D4E5F6", "a hex digit after six pairs"},
        {"0A:1B:2C:3D:4E:5", "five pairs and a single digit"},
        {"", "empty"},
        {"zz:zz:zz:zz:zz:zz", "no hex pairs"},
    };
    for (const Case& r : refused) {
        EXPECT_EQ(VASK_ERR_FAILURE, VaskWOL::Send(peer.LocalIf().c_str(), r.mac, kPort)) << r.why;
    }
    EXPECT_EQ(VASK_ERR_FAILURE, VaskWOL::Send(peer.LocalIf().c_str(), nullptr, kPort));
    EXPECT_EQ(VASK_ERR_FAILURE, VaskWOL::Send(nullptr, valid[0], kPort));
    EXPECT_EQ(VASK_ERR_FAILURE, VaskWOL::Send("nosuchif0", valid[0], kPort));

    for (const char* mac : valid) {
        EXPECT_EQ(VASK_OK, VaskWOL::Send(peer.LocalIf().c_str(), mac, kPort)) << mac;
    }

    // The child has finished before its results are read. That works because four records of 4 + 4
    // + 102 bytes, 440 in all, fit in the pipe buffer.
    EXPECT_EQ(0, PirlVethPeer::Wait(child, 15000));
    std::vector<Datagram> got = ReadRecords(results[0]);
    close(results[0]);

    const unsigned char mac[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    const std::string expected = MagicPacket(mac);
    ASSERT_EQ(static_cast<size_t>(kExpected), got.size());
    for (const Datagram& d : got) {
        EXPECT_EQ(102u, d.data.size());
        EXPECT_EQ(expected, d.data);
        EXPECT_EQ(peer.Broadcast(), d.destination);
    }
}

} // namespace
