// The MAC lookup against a second host on the veth fixture: target checks, the raw ARP
// path, the ping path, request counts and time-outs, rights before and after every path,
// and the program started in place of ping (its descriptors, its argv, its time limit).
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/if_ether.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PirlTestFile.h"
#include "PirlVethPeer.h"
#include "PplNetIf.h"
#include "PplNetInternal.h"
#include "PplNetTestHooks.h"

namespace
{

// Both variables reach the started program through its environment. UseSelfAsPing sets this one,
// the time-limit test sets the mode, and TearDown unsets both so that this executable runs its
// tests as usual when started later.
const char kProbeEnv[] = "PIRL_PING_PROBE_OUT";
const char kProbeModeEnv[] = "PIRL_PING_PROBE_MODE";

// When this executable is started in place of ping it reports its open descriptors and its
// argv into the file named by kProbeEnv, or (mode "sleep") its pid, then overstays.
__attribute__((constructor)) void PingProbe()
{
    // Being a constructor, this runs before main, so gtest never parses ping's arguments. In an
    // ordinary test run the variable is unset and the function returns at once.
    const char* out = getenv(kProbeEnv);
    if (out == nullptr) {
        return;
    }
    std::string report;
    const char* mode = getenv(kProbeModeEnv);
    if (mode != nullptr && strcmp(mode, "sleep") == 0) {
        report = std::to_string(getpid());
    } else {
        report = "fds:";
        if (DIR* d = opendir("/proc/self/fd")) {
            while (dirent* e = readdir(d)) {
                // The scan itself holds a descriptor, the one of the directory stream. Leaving it
                // out keeps the list to what the program was started with.
                if (e->d_name[0] != '.' && atoi(e->d_name) != dirfd(d)) {
                    report += " " + std::string(e->d_name);
                }
            }
            closedir(d);
        }
        report += "\nargv:";
        // Opened only after the scan has finished, so its descriptor cannot appear in the list.
        // The kernel ends each argument with a zero byte, hence the '\0' delimiter.
        std::ifstream cmdline("/proc/self/cmdline");
        std::string arg;
        while (std::getline(cmdline, arg, '\0')) {
            report += " " + arg;
        }
    }
    // The report has to be on disk before the sleep below, because in that mode the process is
    // killed and the test still needs its pid.
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ssize_t n = write(fd, report.data(), report.size());
        (void)n;
        close(fd);
    }
    if (mode != nullptr && strcmp(mode, "sleep") == 0) {
        sleep(30);
    }
    // Ends before main with status 0, as a successful ping would, yet leaves the ARP cache as it
    // was. The lookup then has to go on to the raw ARP path for its answer.
    _exit(0);
}

const std::string kEmptyCache = std::string(PIRL_TEST_FIXTURES_DIR) + "/arp/empty.txt";

std::vector<std::vector<std::string>> gSpawns;
// RecordSpawn hands this back to the lookup. The tests in which the recorded command must really
// run set it to 0, and SetUp puts back 1 before each test.
int gSpawnVerdict = 1;

// Copies the strings up to the null pointer that ends argv, so gSpawns stays valid after the
// caller's array is gone.
int RecordSpawn(const char* const* argv)
{
    std::vector<std::string> args;
    for (const char* const* a = argv; *a != nullptr; ++a) {
        args.push_back(*a);
    }
    gSpawns.push_back(args);
    return gSpawnVerdict;
}

// Gives the first executable candidate, or an empty string, on which the caller skips its test.
// The path is later compared with argv[0] of the recorded command, so the order here must agree
// with the one the lookup uses.
std::string SystemPing()
{
    for (const char* p : {"/usr/bin/ping", "/bin/ping"}) {
        if (access(p, X_OK) == 0) {
            return p;
        }
    }
    return "";
}

// The rights a lookup must leave as it found them.
struct Rights {
    // All three ids count: a lookup that came back with the right effective user but another saved
    // one would have changed what the process may switch to later.
    uid_t ruid = 0, euid = 0, suid = 0;
    int keepCaps = -1;
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};

    static Rights Now()
    {
        Rights r;
        getresuid(&r.ruid, &r.euid, &r.suid);
        r.keepCaps = prctl(PR_GET_KEEPCAPS, 0, 0, 0, 0);
        __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capget, &h, r.caps);
        return r;
    }
    bool operator==(const Rights& o) const
    {
        // A capability element is three 32-bit words without padding, so memcmp compares exactly
        // the effective, permitted and inheritable sets.
        return ruid == o.ruid && euid == o.euid && suid == o.suid && keepCaps == o.keepCaps &&
               memcmp(caps, o.caps, sizeof caps) == 0;
    }
};

// Replaces the sets outright: the arguments fill the low word, while the inheritable set and
// capabilities from 32 up are cleared. CAP_SETUID (7) and CAP_NET_RAW (13) both fit the low word.
// The kernel refuses bits that are not already permitted, which gives false.
bool SetCaps(uint32_t effective, uint32_t permitted)
{
    __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct d[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &h, d) != 0) {
        return false;
    }
    d[0].effective = effective;
    d[0].permitted = permitted;
    d[0].inheritable = 0;
    d[1].effective = d[1].permitted = d[1].inheritable = 0;
    return syscall(SYS_capset, &h, d) == 0;
}

bool DropNetRaw()
{
    __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct d[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &h, d) != 0) {
        return false;
    }
    // CAP_NET_RAW is 13, so this is element 0 and mask 0x2000. Clearing the permitted bit as well
    // matters, since capset could otherwise simply raise the effective bit again.
    d[CAP_TO_INDEX(CAP_NET_RAW)].effective &= ~CAP_TO_MASK(CAP_NET_RAW);
    d[CAP_TO_INDEX(CAP_NET_RAW)].permitted &= ~CAP_TO_MASK(CAP_NET_RAW);
    return syscall(SYS_capset, &h, d) == 0;
}

// Raises one capability and leaves the others alone. It works only while cap is still in the
// permitted set, as it is after seteuid away from a saved root, which clears just the effective
// set.
bool AddEffective(int cap)
{
    __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct d[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &h, d) != 0) {
        return false;
    }
    d[CAP_TO_INDEX(cap)].effective |= CAP_TO_MASK(cap);
    return syscall(SYS_capset, &h, d) == 0;
}

// The unprivileged id the rights cases switch to. Where a user namespace does not map it the
// switch fails, and the case counts as impossible, not as failed.
const uid_t kNobody = 65534;

// Starts each test from the same state: an empty ARP cache file, no commands recorded and the
// spawn hook in place. Tests that want the system's own cache or ping pass nullptr to the matching
// hook, and TearDown does so for all of them.
class PplMacAddressNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gSpawns.clear();
        gSpawnVerdict = 1;
        PplNetTestSetArpCachePath(kEmptyCache.c_str());
        PplNetTestSetPingPath("");
        PplNetTestSetSpawnHook(RecordSpawn);
    }
    void TearDown() override
    {
        // The hooks outlive the fixture, while the ping path may point into ping_. Resetting them
        // here keeps a later test from using a string that has been destroyed.
        PplNetTestSetArpCachePath(nullptr);
        PplNetTestSetPingPath(nullptr);
        PplNetTestSetSpawnHook(nullptr);
        unsetenv(kProbeEnv);
        unsetenv(kProbeModeEnv);
        if (!report_.empty()) {
            unlink(report_.c_str());
        }
        // Only a generated script may be removed. When ping_ equals self_ it names the running
        // test program, and unlinking it would delete that program.
        if (ping_ != self_) {
            unlink(ping_.c_str());
        }
        // rmdir takes only an empty directory, so the report and the script have to be gone by
        // now.
        if (!dir_.empty()) {
            rmdir(dir_.c_str());
        }
    }
    // Makes the test program itself stand in for ping; it writes its report to report_, a file
    // named reportName in a scratch directory that TearDown removes.
    void UseSelfAsPing(const char* reportName)
    {
        char self[4096] = {};
        // readlink writes no terminator. Offering one byte less than the zeroed buffer holds
        // leaves a zero after even the longest result.
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        self_ = self;
        ping_ = self_;
        char dir[] = "/tmp/pirl-probe-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so dir must be a writable array. A failed
        // ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(nullptr, mkdtemp(dir));
        dir_ = dir;
        report_ = dir_ + "/" + reportName;
#ifdef PIRL_TEST_EMULATOR
        // A cross-built program cannot be executed directly: the ping path is a script that
        // runs it under the emulator, with the argv[0] it was started with.
        ping_ = dir_ + "/ping";
        std::ofstream script(ping_);
        // With exec the emulator takes over the shell's process, so the pid the probe reports is
        // the one the lookup started and has to kill. "$@" passes each argument on unsplit.
        script << "#!/bin/sh\nexec " << PIRL_TEST_EMULATOR << " -0 \"$0\" '" << self_ << "' \"$@\"\n";
        // Must come before the script is started: closing flushes the text, lets the check below
        // see a failed write, and Linux refuses to execute a file still open for writing.
        script.close();
        ASSERT_TRUE(script) << ping_;
        ASSERT_EQ(0, chmod(ping_.c_str(), 0700));
#endif
        setenv(kProbeEnv, report_.c_str(), 1);
        PplNetTestSetPingPath(ping_.c_str()); // kept, not copied: ping_ outlives the test body
        gSpawnVerdict = 0;
    }
    // A function that returns a value cannot use ASSERT, so this records the peer's error and
    // leaves it to the caller's ASSERT_TRUE to stop the test.
    bool Up()
    {
        if (!peer_.Up()) {
            ADD_FAILURE() << peer_.Error();
            return false;
        }
        return true;
    }
    // Stores text in mac whatever the status, as the zeroed buffer reads as an empty string if
    // nothing is written. The 21 bytes leave room beyond the 18 that a full MAC and its terminator
    // take.
    PplStatus Lookup(const char* target, std::string* mac, unsigned int timeoutMs = 1000,
                     unsigned int repeats = 2)
    {
        char out[21] = {};
        PplStatus s = PplGetMacAddress(peer_.LocalIf().c_str(), target, out, sizeof out, timeoutMs, repeats);
        *mac = out;
        return s;
    }
    PirlVethPeer peer_;
    std::string self_;   // the test program's path, once UseSelfAsPing ran
    std::string ping_;   // the ping path given to the lookup: self_, or its emulator script
    std::string dir_;    // the scratch directory of UseSelfAsPing
    std::string report_; // the probe's report file in it
};

TEST_F(PplMacAddressNet, TargetsOffTheSubnetOrNotLiteralsRunNoCommand)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    PplNetTestSetPingPath(nullptr); // a real ping would be found, yet must not be asked
    struct Case {
        const char* target;
        PplStatus status;
    };
    const Case cases[] = {
        {"198.18.0.1", PPL_STATUS_NOT_SUPPORTED}, // the interface's own address
        {"198.18.1.2", PPL_STATUS_UNREACHABLE},
        {"10.0.0.1", PPL_STATUS_UNREACHABLE},
        {"peer-host", PPL_STATUS_UNREACHABLE},
        {"198.18.0.2 ", PPL_STATUS_UNREACHABLE},
        {"198.18.0.2;reboot", PPL_STATUS_UNREACHABLE},
        {"198.18.0.02", PPL_STATUS_UNREACHABLE},
        {"198.18.2", PPL_STATUS_UNREACHABLE},
        {"", PPL_STATUS_UNREACHABLE},
        {nullptr, PPL_STATUS_UNREACHABLE},
    };
    for (const Case& c : cases) {
        std::string mac;
        EXPECT_EQ(c.status, Lookup(c.target, &mac)) << (c.target ? c.target : "(null)");
    }
    std::string mac;
    char out[18];
    // The targets are valid literals now and the interface decides: an unknown one is not
    // permitted, the loopback interface is not supported.
    EXPECT_EQ(PPL_STATUS_NOT_PERMITTED, PplGetMacAddress("nosuch0", "198.18.0.2", out, sizeof out, 100, 0));
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, PplGetMacAddress("lo", "127.0.0.1", out, sizeof out, 100, 0));
    EXPECT_TRUE(gSpawns.empty());
}

TEST_F(PplMacAddressNet, RawArpPathReturnsThePeersMac)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    // Taken after Up(), so whatever bringing the peer up did to the process is not blamed on the
    // lookup.
    Rights before = Rights::Now();
    std::string mac;
    ASSERT_EQ(PPL_STATUS_OK, Lookup(peer_.PeerAddr().c_str(), &mac));
    EXPECT_EQ(peer_.PeerMac(), mac);
    EXPECT_TRUE(Rights::Now() == before);
    EXPECT_TRUE(gSpawns.empty());

    // A short buffer gets the cut text.
    char out[9];
    // Size 6 allows five characters and the terminator, "02:00" in out[0] to out[5]. out[6] is the
    // first byte past the stated size and must keep its 'z'.
    memset(out, 'z', sizeof out);
    ASSERT_EQ(PPL_STATUS_OK,
              PplGetMacAddress(peer_.LocalIf().c_str(), peer_.PeerAddr().c_str(), out, 6, 1000, 2));
    EXPECT_STREQ("02:00", out);
    EXPECT_EQ('z', out[6]);
}

TEST_F(PplMacAddressNet, CacheEntryAnswersWithoutAnyRequest)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    PplNetTestSetArpCachePath(nullptr);
    // A permanent entry needs no answer from the address and does not age out, so the result does
    // not depend on timing.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip neigh replace 198.18.0.9 lladdr 02:00:00:00:00:99 dev " +
                                  peer_.LocalIf() + " nud permanent"));
    std::string mac;
    ASSERT_EQ(PPL_STATUS_OK, Lookup("198.18.0.9", &mac, 100, 0)); // nobody owns .9: only the cache knows
    EXPECT_EQ("02:00:00:00:00:99", mac);
    EXPECT_TRUE(gSpawns.empty());
}

TEST_F(PplMacAddressNet, PingPathFillsTheCache)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    const std::string ping = SystemPing();
    if (ping.empty()) {
        GTEST_SKIP() << "no ping program installed";
    }
    ASSERT_TRUE(Up());
    PplNetTestSetArpCachePath(nullptr);
    PplNetTestSetPingPath(nullptr);
    gSpawnVerdict = 0;
    Rights before = Rights::Now();
    std::string mac;
    ASSERT_EQ(PPL_STATUS_OK, Lookup(peer_.PeerAddr().c_str(), &mac));
    EXPECT_EQ(peer_.PeerMac(), mac);
    ASSERT_EQ(1u, gSpawns.size());
    // The address is an argv element of its own and no shell is named. -c 1 asks for a single echo
    // request and -w 2 makes ping itself give up after two seconds.
    EXPECT_EQ((std::vector<std::string>{ping, "-c", "1", "-w", "2", peer_.PeerAddr()}), gSpawns[0]);
    char cached[18] = {};
    // Reads the cache directly, to show that the ping left an entry there and not merely that the
    // lookup found an answer.
    EXPECT_TRUE(pplReadArpCache(peer_.PeerAddr().c_str(), cached, sizeof cached));
    EXPECT_EQ(peer_.PeerMac(), cached);
    EXPECT_TRUE(Rights::Now() == before);

    // Now cached: a second lookup runs no command.
    ASSERT_EQ(PPL_STATUS_OK, Lookup(peer_.PeerAddr().c_str(), &mac));
    EXPECT_EQ(1u, gSpawns.size());
}

// Counts the ARP requests for target that reach the peer until told to stop.
class RequestCounter
{
  public:
    // Starts a child on the peer's side and talks to it over two pipes: ready_ tells the parent
    // that the child is listening, stop_ tells the child to finish. The count comes back as the
    // child's exit status.
    RequestCounter(PirlVethPeer& peer, const std::string& target) : peer_(peer)
    {
        in_addr t{};
        inet_pton(AF_INET, target.c_str(), &t);
        // The pipes must exist before the child starts, so that both processes hold them. On
        // failure ok_ stays false and the destructor skips the ends still at -1.
        if (pipe(ready_) != 0 || pipe(stop_) != 0) {
            return;
        }
        std::string ifname = peer.PeerIf();
        pid_ = peer.StartInPeer([=] {
            // SOCK_DGRAM strips the Ethernet header, so offset 0 of what recv delivers is the
            // start of the ARP packet.
            int s = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
            sockaddr_ll a{};
            a.sll_family = AF_PACKET;
            a.sll_protocol = htons(ETH_P_ARP);
            a.sll_ifindex = static_cast<int>(if_nametoindex(ifname.c_str()));
            if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                // Failures use 200 and up, well away from the counts the test expects (1 and 3),
                // and still fit an exit status.
                return 200;
            }
            char c = 1;
            // Sent only after bind, so a request made once the constructor has returned cannot
            // slip past the socket.
            if (write(ready_[1], &c, 1) != 1) {
                return 201;
            }
            int count = 0;
            bool stopping = false;
            for (;;) {
                // The stop byte is never read, so its pipe stays readable. Once stopping, only the
                // socket is polled; otherwise poll would return at once and the 200 ms of silence
                // that ends the count would never come. Without a stop the child gives up after 15
                // seconds.
                pollfd p[2] = {{s, POLLIN, 0}, {stop_[0], POLLIN, 0}};
                int n = poll(p, stopping ? 1 : 2, stopping ? 200 : 15000);
                if (n <= 0) {
                    return stopping ? count : 202;
                }
                if (!stopping && (p[1].revents & POLLIN)) {
                    stopping = true;
                }
                if (p[0].revents & POLLIN) {
                    uint8_t f[64];
                    ssize_t len = recv(s, f, sizeof f, 0);
                    // An ARP packet for Ethernet and IPv4 has 28 bytes: the low byte of the
                    // operation is at 7 (1 is a request) and the wanted address at 24 to 27.
                    // inet_pton stored t in network order, so the bytes compare directly.
                    if (len >= 28 && f[7] == 1 && memcmp(f + 24, &t, 4) == 0) {
                        ++count;
                    }
                }
            }
        });
        char c;
        ok_ = pid_ > 0 && read(ready_[0], &c, 1) == 1;
    }
    bool Ok() const { return ok_; }
    // Call it once, after the last request. Packets already queued are still counted, because the
    // child drains the socket until it falls silent. The result is the count, a code from 200 up,
    // or -1 if the stop byte could not be sent.
    int Stop()
    {
        char c = 1;
        if (write(stop_[1], &c, 1) != 1) {
            return -1;
        }
        return PirlVethPeer::Wait(pid_, 20000);
    }
    ~RequestCounter()
    {
        for (int fd : {ready_[0], ready_[1], stop_[0], stop_[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

  private:
    PirlVethPeer& peer_;
    int ready_[2] = {-1, -1}, stop_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ok_ = false;
};

TEST_F(PplMacAddressNet, UnownedAddressGetsOneRequestPerAttemptThenTimesOut)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    struct Case {
        unsigned int repeats;
        int requests;
    };
    // repeats counts the attempts after the first, so 0 gives one request and 2 gives three.
    const Case cases[] = {{0, 1}, {2, 3}};
    const unsigned int kTimeoutMs = 200;
    for (const Case& c : cases) {
        RequestCounter counter(peer_, peer_.UnusedAddr());
        ASSERT_TRUE(counter.Ok());
        auto start = std::chrono::steady_clock::now();
        std::string mac;
        EXPECT_EQ(PPL_STATUS_TIMED_OUT, Lookup(peer_.UnusedAddr().c_str(), &mac, kTimeoutMs, c.repeats));
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Each attempt must wait its full time: for repeats 2 that is 3 * 200 = 600 ms, checked as
        // at least 580. The 20 ms are slack for timer rounding.
        EXPECT_GE(ms.count(), static_cast<long>((c.repeats + 1) * kTimeoutMs) - 20) << c.repeats;
        EXPECT_EQ(c.requests, counter.Stop()) << c.repeats;
    }
}

// Each case runs in a child process that sets its rights up, then looks the peer up.
enum { kChildOk = 0, kChildSetupImpossible = 77 };

TEST_F(PplMacAddressNet, RightsAreRestoredOnEveryPath)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root (in the namespace)";
    }
    struct Case {
        const char* what;
        bool (*setup)();
        PplStatus status;
    };
    const Case cases[] = {
        {"root", [] { return true; }, PPL_STATUS_OK},
        {"effective user nobody, saved root", [] { return seteuid(kNobody) == 0; }, PPL_STATUS_OK},
        // Raising to user 0 and back would clear an effective capability set by hand ...
        {"effective user nobody with CAP_NET_ADMIN effective, saved root",
         [] { return seteuid(kNobody) == 0 && AddEffective(CAP_NET_ADMIN); }, PPL_STATUS_OK},
        // ... and, with no id 0 left, the permitted set too.
        {"user nobody with CAP_SETUID and CAP_NET_RAW permitted",
         [] {
             // Leaving user 0 with all three ids normally empties the permitted set; the keep flag
             // prevents that, though the effective set is still cleared. The flag is then turned
             // off so that the snapshot holds 0, and SetCaps leaves CAP_NET_RAW permitted but not
             // effective, for the lookup to raise.
             return prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) == 0 && setresuid(kNobody, kNobody, kNobody) == 0 &&
                    prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) == 0 &&
                    SetCaps(CAP_TO_MASK(CAP_SETUID), CAP_TO_MASK(CAP_SETUID) | CAP_TO_MASK(CAP_NET_RAW));
         },
         PPL_STATUS_OK},
        {"user nobody with CAP_NET_RAW permitted",
         [] {
             // As above but without CAP_SETUID, so switching users is no way out and the lookup
             // can only raise CAP_NET_RAW itself.
             return prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) == 0 && setresuid(kNobody, kNobody, kNobody) == 0 &&
                    prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) == 0 && SetCaps(0, CAP_TO_MASK(CAP_NET_RAW));
         },
         PPL_STATUS_OK},
        {"user nobody without capabilities", [] { return setresuid(kNobody, kNobody, kNobody) == 0; },
         PPL_STATUS_NOT_PERMITTED},
        {"root without CAP_NET_RAW", DropNetRaw, PPL_STATUS_NOT_PERMITTED},
    };
    std::string impossible; // e.g. no other user mapped in a user namespace
    for (const Case& c : cases) {
        const std::string iface = peer_.LocalIf(), target = peer_.PeerAddr(), want = peer_.PeerMac();
        const PplStatus expected = c.status;
        auto setup = c.setup;
        // Given-up ids and capabilities cannot be regained, so each case spends a process of its
        // own and the parent keeps its rights for the next one.
        pid_t pid = fork();
        if (pid == 0) {
            if (!setup()) {
                // _exit leaves without running TearDown or destructors, so the child's copy of the
                // fixture does not tear down what the parent still uses.
                _exit(kChildSetupImpossible);
            }
            Rights before = Rights::Now();
            char out[18] = {};
            PplStatus s = PplGetMacAddress(iface.c_str(), target.c_str(), out, sizeof out, 1000, 2);
            // Checked before the status, so changed rights are reported even when the lookup also
            // returned the wrong result.
            if (!(Rights::Now() == before)) {
                _exit(3);
            }
            if (s != expected) {
                _exit(1);
            }
            if (s == PPL_STATUS_OK && want != out) {
                _exit(2);
            }
            _exit(kChildOk);
        }
        ASSERT_GT(pid, 0);
        int rc = PirlVethPeer::Wait(pid, 20000);
        if (rc == kChildSetupImpossible) {
            impossible += std::string(impossible.empty() ? "" : ", ") + c.what;
            continue;
        }
        EXPECT_EQ(kChildOk, rc) << c.what << " (1 status, 2 MAC, 3 rights changed)";
    }
    if (!impossible.empty()) {
        // Reached only after the other cases have run; a failure recorded for one of them still
        // fails the test despite the skip.
        GTEST_SKIP() << "rights could not be set up for: " << impossible;
    }
}

TEST_F(PplMacAddressNet, ProgramInPlaceOfPingSeesOnlyStandardDescriptors)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    ASSERT_NO_FATAL_FAILURE(UseSelfAsPing("report"));

    // A descriptor the test leaks on purpose (no close-on-exec), high above 1024 when allowed.
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit raised = saved;
    int high = 900;
    // A descriptor number must be below the soft limit, so 1500 needs that limit raised, here to
    // 1601. If the hard limit forbids it, 900 is used, which fits the common limit of 1024.
    if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max > 1600) {
        if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur <= 1600) {
            raised.rlim_cur = 1601;
        }
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            high = 1500;
        }
    }
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // dup2 makes a copy without close-on-exec at the chosen number. Once the original is closed,
    // this is the one descriptor leaked on purpose.
    ASSERT_EQ(high, dup2(leaked, high));
    close(leaked);

    Rights before = Rights::Now();
    std::string mac;
    EXPECT_EQ(PPL_STATUS_OK, Lookup(peer_.PeerAddr().c_str(), &mac)); // then the raw path answers
    EXPECT_EQ(peer_.PeerMac(), mac);
    EXPECT_TRUE(Rights::Now() == before);
    close(high);
    // The limit belongs to the whole process and would otherwise carry over into later tests.
    setrlimit(RLIMIT_NOFILE, &saved);

    const std::string text = PirlReadFile(report_);
    // The exact text matters: had the leaked descriptor survived, the first line would end in "0 1
    // 2 1500".
    EXPECT_EQ("fds: 0 1 2\nargv: " + ping_ + " -c 1 -w 2 " + peer_.PeerAddr(), text);
}

TEST_F(PplMacAddressNet, OverstayingPingIsKilledAndReaped)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    ASSERT_TRUE(Up());
    ASSERT_NO_FATAL_FAILURE(UseSelfAsPing("pid"));
    setenv(kProbeModeEnv, "sleep", 1);

    auto start = std::chrono::steady_clock::now();
    std::string mac;
    EXPECT_EQ(PPL_STATUS_OK, Lookup(peer_.PeerAddr().c_str(), &mac));
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(seconds.count(), 25); // far below the probe's 30 s

    // A missing or empty report gives 0. The check that follows matters because kill(0, 0) would
    // address the test's own process group and succeed.
    pid_t child = static_cast<pid_t>(atoi(PirlReadFile(report_).c_str()));
    ASSERT_GT(child, 0);
    // Signal 0 only asks whether the process exists. A zombie still does, so ESRCH shows that the
    // child was waited for as well as killed.
    EXPECT_EQ(-1, kill(child, 0)); // neither running nor left as a zombie
    EXPECT_EQ(ESRCH, errno);
}

} // namespace
