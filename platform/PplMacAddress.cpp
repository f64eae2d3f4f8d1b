// MAC address of another host on an interface's subnet: the kernel's ARP cache first, then
// one ping to make the kernel resolve it, then ARP requests of our own on a link-layer
// socket (the only step that needs raised rights, and only while that socket is opened).
#include "PplNetIf.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/if_ether.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>

#include "PplNetInternal.h"
#include "PplNetTestHooks.h"
#include "PplSocket.h"
#include "PplTime.h"

namespace
{

const char kArpCacheFile[] = "/proc/net/arp";
const size_t kArpLineMax = 1023; // characters of a cache line that are looked at
const size_t kArpWorkSize = 1025;
const size_t kArpReceiveSize = 64; // an Ethernet ARP payload is 28 bytes plus padding
const uint16_t kArpHardwareEthernet = 1;
const uint16_t kArpOpRequest = 1;
const uint16_t kArpOpReply = 2;
const int kPingLimitMs = 2000; // ping's own "-w 2"
const int kPingGraceMs = 1000; // then it is killed
const int kPingPollMs = 5;

std::atomic<const char*> gArpCachePath{nullptr};
std::atomic<const char*> gPingPath{nullptr};
std::atomic<PplNetTestSpawnHook> gSpawnHook{nullptr};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* PlatformPingPath()
{
#ifdef __ANDROID__
    return "/system/bin/ping";
#else
    static const char* const kCandidates[] = {"/usr/bin/ping", "/bin/ping"};
    for (const char* path : kCandidates) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return nullptr;
#endif
}

// Only a plain dotted-decimal IPv4 literal ever reaches the ping's argv.
bool IsIpv4Literal(const char* text)
{
    size_t n = strnlen(text, INET_ADDRSTRLEN);
    if (n < 7 || n >= INET_ADDRSTRLEN) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if ((text[i] < '0' || text[i] > '9') && text[i] != '.') {
            return false;
        }
    }
    struct in_addr address;
    return inet_pton(AF_INET, text, &address) == 1;
}

long MonotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// In the child between fork and exec: only async-signal-safe calls. Not close_range on
// Android: an app's system-call filter may answer a call it does not know with SIGSYS.
void CloseDescriptorsFrom(int first)
{
#if defined(SYS_close_range) && !defined(__ANDROID__)
    if (syscall(SYS_close_range, static_cast<unsigned int>(first), ~0U, 0) == 0) {
        return;
    }
#endif
    struct rlimit limit;
    rlim_t top = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        top = limit.rlim_cur;
    }
    for (rlim_t fd = static_cast<rlim_t>(first); fd < top; ++fd) {
        close(static_cast<int>(fd));
    }
}

// Runs "<ping> -c 1 -w 2 <target>" without a shell and waits for it with a bound; the child
// is killed when it overstays and is always reaped. Its standard streams go to /dev/null.
void RunPing(const char* target)
{
    const char* path = gPingPath.load();
    if (path == nullptr) {
        path = PlatformPingPath();
    }
    if (path == nullptr || path[0] == '\0' || !IsIpv4Literal(target)) {
        return;
    }
    char literal[INET_ADDRSTRLEN];
    memcpy(literal, target, strlen(target) + 1);
    const char* argv[] = {path, "-c", "1", "-w", "2", literal, nullptr};
    if (PplNetTestSpawnHook hook = gSpawnHook.load()) {
        if (hook(argv) != 0) {
            return;
        }
    }
    pid_t pid = fork();
    if (pid < 0) {
        return;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        CloseDescriptorsFrom(3);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr); // the caller's thread may block signals
        execv(path, const_cast<char* const*>(argv));
        _exit(127);
    }
    long deadline = MonotonicMs() + kPingLimitMs + kPingGraceMs;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            return; // ended, or reaped elsewhere (ECHILD)
        }
        if (MonotonicMs() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        SleepMs(kPingPollMs);
    }
}

// Rights for the link-layer socket, raised and restored around its open and bind.
struct SavedRights {
    uid_t euid = 0;
    bool userRaised = false;
    bool keepCapsChanged = false;
    int keepCaps = 0;
    bool capsSaved = false;
    struct __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
};

int CapGet(struct __user_cap_data_struct* data)
{
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return static_cast<int>(syscall(SYS_capget, &header, data));
}

int CapSet(const struct __user_cap_data_struct* data)
{
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return static_cast<int>(syscall(SYS_capset, &header, data));
}

bool RestoreRights(const SavedRights& saved)
{
    bool ok = true;
    if (saved.userRaised && seteuid(saved.euid) != 0) {
        ok = false;
    }
    if (saved.capsSaved && CapSet(saved.caps) != 0) {
        ok = false;
    }
    if (saved.keepCapsChanged && prctl(PR_SET_KEEPCAPS, saved.keepCaps, 0, 0, 0) != 0) {
        ok = false;
    }
    return ok;
}

// Effective user 0, or else CAP_NET_RAW for this thread. False when both are refused.
bool RaiseRights(SavedRights* saved)
{
    saved->euid = geteuid();
    if (CapGet(saved->caps) != 0) {
        return false;
    }
    saved->capsSaved = true;
    if (saved->euid != 0) {
        // A change of the effective user from 0 back to another clears the effective set, and
        // the permitted set too once no id is 0 any more: keep them across the change (the
        // saved sets are put back afterwards). Needed as well for the capability fallback.
        int keep = prctl(PR_GET_KEEPCAPS, 0, 0, 0, 0);
        if (keep < 0) {
            return false;
        }
        if (keep == 0) {
            if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) {
                return false;
            }
            saved->keepCaps = keep;
            saved->keepCapsChanged = true;
        }
    }
    if (seteuid(0) == 0) {
        saved->userRaised = true;
        return true;
    }
    struct __user_cap_data_struct raised[_LINUX_CAPABILITY_U32S_3];
    memcpy(raised, saved->caps, sizeof raised);
    raised[CAP_TO_INDEX(CAP_NET_RAW)].effective |= CAP_TO_MASK(CAP_NET_RAW);
    raised[CAP_TO_INDEX(CAP_NET_RAW)].permitted |= CAP_TO_MASK(CAP_NET_RAW);
    if (CapSet(raised) != 0) {
        RestoreRights(*saved);
        return false;
    }
    return true;
}

// Opens the link-layer ARP socket bound to the interface; -1 on any failure (rights included).
int OpenLinkSocket(const struct sockaddr_ll& bindAddress)
{
    SavedRights saved;
    if (!RaiseRights(&saved)) {
        return -1;
    }
    int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
    bool ok =
        fd >= 0 && bind(fd, reinterpret_cast<const struct sockaddr*>(&bindAddress), sizeof bindAddress) == 0;
    if (!RestoreRights(saved)) {
        ok = false;
    }
    if (!ok) {
        if (fd >= 0) {
            pplCloseSocketRetry(fd);
        }
        return -1;
    }
    return fd;
}

bool InterfaceRequest(int fd, unsigned long request, const char* name, struct ifreq* out)
{
    memset(out, 0, sizeof *out);
    memcpy(out->ifr_name, name, strlen(name));
    return ioctl(fd, request, out) == 0;
}

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

void FormatMac(const uint8_t* mac, char* out, unsigned int size)
{
    snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// Milliseconds from now to the deadline on the tick clock, rounded up; never negative.
bool TimeLeftMs(const PplTime& deadline, int* left)
{
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return false;
    }
    PplTime diff = deadline;
    PplTimeSub(&diff, &now);
    if (diff.sec < 0) {
        *left = 0;
        return true;
    }
    int64_t ms = diff.sec * 1000 + (diff.usec + 999) / 1000;
    *left = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    return true;
}

// Sends the request repeats + 1 times, each followed by a wait of timeoutMs for a reply from
// target. 0 with the MAC in out, PPL_STATUS_TIMED_OUT, or the failure code.
PplStatus ArpExchange(int fd, const uint8_t* frame, const struct sockaddr_ll& broadcast, const char* target,
                      char* out, unsigned int outSize, unsigned int timeoutMs, unsigned int repeats)
{
    for (uint64_t attempt = 0; attempt <= repeats; ++attempt) {
        ssize_t n;
        do {
            n = sendto(fd, frame, PPL_ARP_FRAME_SIZE, 0, reinterpret_cast<const struct sockaddr*>(&broadcast),
                       sizeof broadcast);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            return PPL_STATUS_NOT_PERMITTED;
        }
        PplTime deadline;
        PplStatus status = PplGetTickTime(&deadline);
        if (status != PPL_STATUS_OK) {
            return status;
        }
        PplTimeAddMSec(&deadline, timeoutMs);
        for (;;) {
            int left = 0;
            if (!TimeLeftMs(deadline, &left)) {
                break;
            }
            struct pollfd p = {fd, POLLIN, 0};
            do {
                status = PplPoll(&p, 1, left);
            } while (status == PPL_STATUS_INTERRUPTED);
            if (status != PPL_STATUS_OK || (p.revents & POLLIN) == 0) {
                break;
            }
            uint8_t reply[kArpReceiveSize];
            do {
                n = recv(fd, reply, sizeof reply, 0);
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                return PPL_STATUS_NOT_PERMITTED;
            }
            if (pplArpCheckReply(reply, static_cast<size_t>(n), target, out, outSize)) {
                return PPL_STATUS_OK;
            }
        }
    }
    return PPL_STATUS_TIMED_OUT;
}

} // namespace

extern "C" {

void PplNetTestSetArpCachePath(const char* path)
{
    gArpCachePath.store(path);
}
void PplNetTestSetPingPath(const char* path)
{
    gPingPath.store(path);
}
void PplNetTestSetSpawnHook(PplNetTestSpawnHook hook)
{
    gSpawnHook.store(hook);
}

int pplArpCacheMatchLine(const char* line, const char* target, char* out, unsigned int size)
{
    if (line == nullptr || target == nullptr || target[0] == '\0') {
        return PPL_ARP_LINE_OTHER;
    }
    size_t length = 0;
    while (!IsLineEnd(line[length])) {
        ++length;
    }
    size_t targetLength = strlen(target);
    // The address is the line's first field and stands alone: "10.0.0.1" matches neither
    // "10.0.0.10" nor "110.0.0.1", nor a later field.
    size_t start = 0;
    while (start < length && IsBlank(line[start])) {
        ++start;
    }
    if (start + targetLength >= length || memcmp(line + start, target, targetLength) != 0 ||
        !IsBlank(line[start + targetLength])) {
        return PPL_ARP_LINE_OTHER;
    }
    const char* p = line + start + targetLength;
    const char* afterAddress = p;
    const char* end = line + length;
    // Fields after the address: hardware type, then flags.
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    while (p < end && !IsBlank(*p)) {
        ++p;
    }
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    if (p == end) {
        return PPL_ARP_LINE_UNUSABLE;
    }
    const char* flags = p;
    while (p < end && !IsBlank(*p)) {
        ++p;
    }
    if (p - flags >= 3 && flags[2] == '0') {
        return PPL_ARP_LINE_UNUSABLE; // flags 0x0: the entry is incomplete
    }
    const char* colon =
        static_cast<const char*>(memchr(afterAddress, ':', static_cast<size_t>(end - afterAddress)));
    if (colon == nullptr || colon - afterAddress < 2 || IsBlank(colon[-1]) || IsBlank(colon[-2])) {
        return PPL_ARP_LINE_UNUSABLE; // no colon, or not two digits before it
    }
    const char* mac = colon - 2;
    if (size == 0) {
        return PPL_ARP_LINE_FOUND;
    }
    unsigned int n = 0;
    while (mac + n < end && !IsBlank(mac[n]) && n + 1 < size) {
        out[n] = ToLower(mac[n]);
        ++n;
    }
    out[n] = '\0';
    return PPL_ARP_LINE_FOUND;
}

int pplReadArpCache(const char* target, char* out, unsigned int size)
{
    if (target == nullptr) {
        return 0;
    }
    const char* path = gArpCachePath.load();
    FILE* file = fopen(path != nullptr ? path : kArpCacheFile, "re");
    if (file == nullptr) {
        return 0;
    }
    std::unique_ptr<char[]> line(new (std::nothrow) char[kArpWorkSize]);
    int result = PPL_ARP_LINE_OTHER;
    while (line && result == PPL_ARP_LINE_OTHER) {
        // One line; of an over-long line only the start is looked at and the rest dropped,
        // so that its tail is never taken for a line of its own.
        size_t n = 0;
        bool any = false;
        int c;
        while ((c = getc(file)) != EOF && c != '\n') {
            any = true;
            if (n < kArpLineMax) {
                line[n++] = static_cast<char>(c);
            }
        }
        if (c == EOF && !any) {
            break;
        }
        line[n] = '\0';
        result = pplArpCacheMatchLine(line.get(), target, out, size);
        if (c == EOF) {
            break;
        }
    }
    fclose(file);
    return result == PPL_ARP_LINE_FOUND;
}

int pplArpCheckReply(const uint8_t* frame, size_t length, const char* target, char* macOut,
                     unsigned int macSize)
{
    if (frame == nullptr || target == nullptr || length < PPL_ARP_FRAME_SIZE) {
        return 0;
    }
    if (Get16(frame) != kArpHardwareEthernet || Get16(frame + 2) != ETH_P_IP || frame[4] != 6 ||
        frame[5] != 4 || Get16(frame + 6) != kArpOpReply) {
        return 0;
    }
    char sender[INET_ADDRSTRLEN];
    snprintf(sender, sizeof sender, "%d.%d.%d.%d", frame[14], frame[15], frame[16], frame[17]);
    if (strcmp(sender, target) != 0) {
        return 0;
    }
    if (macOut != nullptr && macSize > 0) {
        FormatMac(frame + 8, macOut, macSize);
    }
    return 1;
}

PplStatus PplGetMacAddress(const char* interfaceName, const char* target, char* out, unsigned int outSize,
                           unsigned int timeoutMs, unsigned int repeats)
{
    if (interfaceName == nullptr || strnlen(interfaceName, PPL_NETIF_NAME_MAX + 1) > PPL_NETIF_NAME_MAX) {
        return PPL_STATUS_NOT_PERMITTED;
    }
    if (out == nullptr || outSize == 0) {
        return PPL_STATUS_INVALID;
    }

    uint8_t frame[PPL_ARP_FRAME_SIZE] = {};
    Put16(frame, kArpHardwareEthernet);
    Put16(frame + 2, ETH_P_IP);
    frame[4] = 6;
    frame[5] = 4;
    Put16(frame + 6, kArpOpRequest);

    struct sockaddr_ll bindAddress = {};
    bindAddress.sll_family = AF_PACKET;
    bindAddress.sll_protocol = htons(ETH_P_ARP);
    bindAddress.sll_hatype = kArpHardwareEthernet;
    bindAddress.sll_halen = 6;

    int fd = -1;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &fd) != PPL_STATUS_OK) {
        return PPL_STATUS_NOT_PERMITTED;
    }
    struct ifreq request;
    if (!InterfaceRequest(fd, SIOCGIFHWADDR, interfaceName, &request)) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_NOT_PERMITTED;
    }
    memcpy(frame + 8, request.ifr_hwaddr.sa_data, 6);
    memcpy(bindAddress.sll_addr, request.ifr_hwaddr.sa_data, 6);
    if (!InterfaceRequest(fd, SIOCGIFADDR, interfaceName, &request) ||
        request.ifr_addr.sa_family != AF_INET) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_NOT_PERMITTED;
    }
    struct sockaddr_in own;
    memcpy(&own, &request.ifr_addr, sizeof own);
    memcpy(frame + 14, &own.sin_addr, 4);

    // The target must be a dotted-decimal literal on the interface's subnet.
    struct in_addr targetAddress;
    struct sockaddr_in mask;
    bool onSubnet = target != nullptr && InterfaceRequest(fd, SIOCGIFADDR, interfaceName, &request);
    if (onSubnet) {
        memcpy(&own, &request.ifr_addr, sizeof own);
        onSubnet = InterfaceRequest(fd, SIOCGIFNETMASK, interfaceName, &request);
    }
    if (onSubnet) {
        memcpy(&mask, &request.ifr_netmask, sizeof mask);
        onSubnet =
            inet_pton(AF_INET, target, &targetAddress) == 1 &&
            (~mask.sin_addr.s_addr | own.sin_addr.s_addr) == (~mask.sin_addr.s_addr | targetAddress.s_addr);
    }
    if (!onSubnet) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_UNREACHABLE;
    }
    if (targetAddress.s_addr == own.sin_addr.s_addr) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_NOT_SUPPORTED;
    }
    memcpy(frame + 24, &targetAddress, 4);
    if (!InterfaceRequest(fd, SIOCGIFINDEX, interfaceName, &request)) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_NOT_PERMITTED;
    }
    bindAddress.sll_ifindex = request.ifr_ifindex;
    struct sockaddr_ll broadcast = bindAddress;
    broadcast.sll_pkttype = PACKET_BROADCAST;
    memset(broadcast.sll_addr, 0xff, 6);

    // The kernel's cache, filled by one ping when the entry is missing.
    if (!pplReadArpCache(target, out, outSize)) {
        RunPing(target);
    }
    if (pplReadArpCache(target, out, outSize)) {
        return pplCloseSocketRetry(fd) ? PPL_STATUS_OK : PPL_STATUS_NOT_PERMITTED;
    }

    int link = OpenLinkSocket(bindAddress);
    if (link < 0) {
        pplCloseSocketRetry(fd);
        return PPL_STATUS_NOT_PERMITTED;
    }
    PplStatus status = ArpExchange(link, frame, broadcast, target, out, outSize, timeoutMs, repeats);
    bool closed = pplCloseSocketRetry(fd);
    closed = pplCloseSocketRetry(link) && closed;
    if (status == PPL_STATUS_OK && !closed) {
        return PPL_STATUS_NOT_PERMITTED;
    }
    return status;
}

} // extern "C"
