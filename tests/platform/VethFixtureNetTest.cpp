// The veth fixture itself: a second host that answers on its own address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PirlVethPeer.h"

// A child started in the peer binds UDP port 40000 and signals through a pipe; only then does the
// parent send five bytes to the peer's address, and the child's result tells whether they arrived.
TEST(VethFixture, PeerReceivesUdpOnItsOwnAddress)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    EXPECT_EQ(0, PirlVethPeer::Sh("ip -o link show " + peer.LocalIf() + " | grep -q " + peer.LocalMac()));

    int rfd[2];
    ASSERT_EQ(0, pipe(rfd));
    pid_t child = peer.StartInPeer([&] {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(40000);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            return 2;
        }
        char c = 1;
        if (write(rfd[1], &c, 1) != 1) {
            return 3;
        }
        char buf[16];
        ssize_t n = recv(s, buf, sizeof buf, 0);
        // Each failing step returns its own number: 2 for bind, 3 for the pipe, 4 for a wrong
        // length.
        return n == 5 ? 0 : 4;
    });
    // Without this close, a child that exits before signalling would leave the read below blocked
    // instead of returning 0.
    close(rfd[1]);
    char c;
    ASSERT_EQ(1, read(rfd[0], &c, 1));
    close(rfd[0]);

    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(40000);
    inet_pton(AF_INET, peer.PeerAddr().c_str(), &to.sin_addr);
    ASSERT_EQ(5, sendto(s, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    close(s);
    EXPECT_EQ(0, PirlVethPeer::Wait(child, 10000));
}
