// Moves a benchmark process into a private network namespace of its own with only "lo" up,
// so that a run over loopback touches nothing else; where no namespace can be made it stays
// on the loopback of the current one. Call it before any thread of the run exists.
#ifndef PIRL_BENCH_NAMESPACE_H
#define PIRL_BENCH_NAMESPACE_H

#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pirlbench
{

// Sets IFF_UP and the given extra flags on "lo".
inline bool BringLoopbackUp(short extraFlags = 0)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    ifreq request{};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP | extraFlags;
        ok = ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    close(s);
    return ok;
}

// Where the run takes place, for the benchmark's label. Once per process.
inline const char* EnterPrivateNamespace()
{
    static const char* where = nullptr;
    if (where == nullptr) {
        bool entered = unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        where = entered && BringLoopbackUp() ? "private namespace" : "current namespace, loopback only";
    }
    return where;
}

// A private namespace with lo up for multicast and the SSDP group routed there, for runs
// that multicast: false (and nothing to run) where none can be made. Once per process.
inline bool EnterMulticastNamespace()
{
    static int state = -1;
    if (state < 0) {
        bool entered = unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        bool up = entered && BringLoopbackUp(IFF_MULTICAST);
        state = up && system("ip route replace 224.0.0.0/4 dev lo 2>/dev/null") == 0 ? 1 : 0;
    }
    return state == 1;
}

} // namespace pirlbench

#endif
