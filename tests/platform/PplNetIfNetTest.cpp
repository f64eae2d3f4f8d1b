// Local interface queries: argument checks, handlers, the loop-back interface, and the
// kernel path on the veth fixture (up, down and absent interfaces, short buffers).
#include <gtest/gtest.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "PirlVethPeer.h"
#include "PplNetIf.h"

namespace
{

// Checks the queries for an interface's IP address, MAC address and netmask, which share one
// signature and so can run through common loops and tables. A query first refuses bad arguments,
// then asks an installed handler, and goes to the kernel only when there is none. The fake
// handlers record the name they saw and a call count in globals; the fixture resets these before
// each test and removes the handlers afterwards. The kernel tests bring up a veth pair with known
// addresses, and the last test looks up a netmask by address instead of by interface name.
typedef PplStatus (*Query)(const char*, char*, unsigned int);

struct NamedQuery {
    const char* name;
    Query query;
};
const NamedQuery kQueries[] = {
    {"ip", PplGetLocalIpAddress}, {"mac", PplGetLocalMacAddress}, {"netmask", PplGetLocalNetmask}};

// This string has no lock, so only one thread at a time may run a handler; the swapping test keeps
// to that by querying from its reader thread alone.
std::string gSeenName;
std::atomic<int> gHandlerCalls{0};

// Reports success with an address that is no use to a caller, so the IP query has to judge the
// text and not just the status.
PplStatus AnswerZeroAddress(const char* name, char* out, unsigned int size)
{
    gSeenName = name;
    ++gHandlerCalls;
    snprintf(out, size, "0.0.0.0");
    return PPL_STATUS_OK;
}

PplStatus AnswerFixed(const char* name, char* out, unsigned int size)
{
    gSeenName = name;
    ++gHandlerCalls;
    snprintf(out, size, "10.1.2.3");
    return PPL_STATUS_OK;
}

// Leaves the buffer alone and returns a status the tests can recognise when the query passes it on
// unchanged.
PplStatus AnswerFailure(const char* name, char*, unsigned int)
{
    gSeenName = name;
    ++gHandlerCalls;
    return PPL_STATUS_NOT_SUPPORTED;
}

class PplNetIfNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gSeenName.clear();
        gHandlerCalls = 0;
    }
    // Runs even when an ASSERT has left the test early, so a handler cannot answer for the test
    // that follows.
    void TearDown() override
    {
        PplSetLocalIpAddressHandler(nullptr);
        PplSetLocalMacAddressHandler(nullptr);
        PplSetLocalNetmaskHandler(nullptr);
    }
};

TEST_F(PplNetIfNet, BadArgumentsAreRefusedBeforeAnyHandlerOrIoctl)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PplSetLocalIpAddressHandler(AnswerFixed);
    PplSetLocalMacAddressHandler(AnswerFixed);
    PplSetLocalNetmaskHandler(AnswerFixed);
    // Linux interface names hold at most 15 characters plus the NUL, so 16 is the shortest length
    // that must be refused.
    const std::string sixteen(16, 'a');
    for (const NamedQuery& q : kQueries) {
        // The query is given guard + 1, so its out[-1] is guard[0]. Terminating at out[size - 1]
        // with a size of 0 would overwrite the 'G'.
        char guard[8] = {'G', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(PPL_STATUS_INVALID, q.query(nullptr, guard + 1, 7)) << q.name;
        EXPECT_EQ(PPL_STATUS_INVALID, q.query(sixteen.c_str(), guard + 1, 7)) << q.name;
        EXPECT_EQ(PPL_STATUS_INVALID, q.query("lo", nullptr, 7)) << q.name;
        EXPECT_EQ(PPL_STATUS_INVALID, q.query("lo", guard + 1, 0)) << q.name;
        EXPECT_EQ('G', guard[0]) << q.name; // never out[-1]
        EXPECT_EQ('x', guard[1]) << q.name;
    }
    EXPECT_EQ(0, gHandlerCalls.load());
}

TEST_F(PplNetIfNet, HandlersAnswerInPlaceOfTheKernel)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    const std::string fifteen = "abcdefghijklmno";
    PplSetLocalIpAddressHandler(AnswerFixed);
    PplSetLocalMacAddressHandler(AnswerFixed);
    PplSetLocalNetmaskHandler(AnswerFixed);
    for (const NamedQuery& q : kQueries) {
        char out[32] = {};
        // Cleared each round, so a query that skipped its handler could not pass on the name left
        // by the one before.
        gSeenName.clear();
        EXPECT_EQ(PPL_STATUS_OK, q.query(fifteen.c_str(), out, sizeof out)) << q.name;
        EXPECT_STREQ("10.1.2.3", out) << q.name;
        EXPECT_EQ(fifteen, gSeenName) << q.name; // the whole name reaches the handler
    }
    // Even "lo" goes to the MAC handler.
    char out[32] = {};
    // The loop-back interface is refused by the MAC query itself, but only after the handler has
    // had its turn.
    EXPECT_EQ(PPL_STATUS_OK, PplGetLocalMacAddress("lo", out, sizeof out));

    PplSetLocalIpAddressHandler(AnswerZeroAddress);
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetLocalIpAddress("eth0", out, sizeof out));
    PplSetLocalIpAddressHandler(AnswerFailure);
    PplSetLocalMacAddressHandler(AnswerFailure);
    PplSetLocalNetmaskHandler(AnswerFailure);
    for (const NamedQuery& q : kQueries) {
        EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, q.query("eth0", out, sizeof out)) << q.name;
    }
    // Removing the handler restores the kernel path.
    PplSetLocalIpAddressHandler(nullptr);
    EXPECT_EQ(PPL_STATUS_OK, PplGetLocalIpAddress("lo", out, sizeof out));
    EXPECT_STREQ("127.0.0.1", out);
}

TEST_F(PplNetIfNet, LoopbackHasNoMacAndNeedsNoSocketToSaySo)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    // With no descriptor left to open, any socket() would fail with EMFILE (10005).
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit none = saved;
    // Only the soft limit is lowered. The hard limit keeps its value, so the old soft limit can be
    // put back without privileges.
    none.rlim_cur = 0;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &none));
    char out[18] = {};
    PplStatus lower = PplGetLocalMacAddress("lo", out, sizeof out);
    PplStatus upper = PplGetLocalMacAddress("LO", out, sizeof out);
    // The control case: a name other than loop-back does need a socket and fails for want of a
    // descriptor, which proves that the limit was in force for the two calls above.
    PplStatus other = PplGetLocalMacAddress("pirl0a", out, sizeof out);
    // The limit is restored before any check, so that a failure is reported with descriptors
    // available again.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, lower);
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, upper);
    EXPECT_EQ(PPL_STATUS_EXHAUSTED, other);
}

TEST_F(PplNetIfNet, KernelAnswersForTheVethInterface)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const char* ifname = peer.LocalIf().c_str();
    struct Case {
        Query query;
        unsigned int size;
        PplStatus status;
        const char* text;
    };
    const Case cases[] = {
        {PplGetLocalIpAddress, 16, PPL_STATUS_OK, "198.18.0.1"},
        {PplGetLocalIpAddress, 11, PPL_STATUS_OK, "198.18.0.1"},
        // Too small: the loop-back text stays, cut to the size.
        {PplGetLocalIpAddress, 10, PPL_STATUS_INVALID, "127.0.0.1"},
        {PplGetLocalIpAddress, 8, PPL_STATUS_INVALID, "127.0.0"},
        {PplGetLocalMacAddress, 18, PPL_STATUS_OK, "02:00:00:00:00:01"},
        {PplGetLocalMacAddress, 9, PPL_STATUS_OK, "02:00:00"},
        {PplGetLocalMacAddress, 1, PPL_STATUS_OK, ""},
        {PplGetLocalNetmask, 16, PPL_STATUS_OK, "255.255.255.0"},
        {PplGetLocalNetmask, 6, PPL_STATUS_OK, "255.2"},
    };
    for (const Case& c : cases) {
        char out[32];
        // The fill makes any stray write visible. The largest size used is 18, so out[c.size]
        // stays inside the 32 bytes.
        memset(out, 'z', sizeof out);
        EXPECT_EQ(c.status, c.query(ifname, out, c.size)) << c.text;
        EXPECT_STREQ(c.text, out);
        EXPECT_EQ('z', out[c.size]) << c.text; // nothing written past the size
    }
    char out[18];
    ASSERT_EQ(PPL_STATUS_OK, PplGetLocalMacAddress(peer.LocalIf().c_str(), out, sizeof out));
    EXPECT_EQ(peer.LocalMac(), out);
}

TEST_F(PplNetIfNet, DownOrAbsentInterface)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + peer.LocalIf() + " down"));
    for (const std::string& name : {peer.LocalIf(), std::string("nosuch0")}) {
        char out[18] = "untouched";
        EXPECT_EQ(PPL_STATUS_FAILURE, PplGetLocalIpAddress(name.c_str(), out, 16)) << name;
        // The loop-back text is written even though the query fails, so a caller must go by the
        // status and not by the text.
        EXPECT_STREQ("127.0.0.1", out) << name;
        EXPECT_EQ(PPL_STATUS_FAILURE, PplGetLocalMacAddress(name.c_str(), out, sizeof out)) << name;
    }
    // The netmask does not need the interface up.
    char mask[16] = {};
    EXPECT_EQ(PPL_STATUS_OK, PplGetLocalNetmask(peer.LocalIf().c_str(), mask, sizeof mask));
    EXPECT_STREQ("255.255.255.0", mask);
    EXPECT_EQ(PPL_STATUS_FAILURE, PplGetLocalNetmask("nosuch0", mask, sizeof mask));
}

TEST_F(PplNetIfNet, HandlersCanBeSwappedWhileOtherThreadsQuery)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // The reader must see one whole answer or the other, whatever the moment of the swap.
    std::thread reader([&] {
        while (!stop.load()) {
            char out[32];
            PplStatus s = PplGetLocalNetmask("abc", out, sizeof out);
            // Either the handler's answer or the kernel's (no interface "abc").
            if (!((s == PPL_STATUS_OK && strcmp(out, "10.1.2.3") == 0) || s == PPL_STATUS_FAILURE)) {
                ++bad;
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds install the handler and even rounds remove it. Round 1999 leaves it
        // installed, and TearDown takes it away.
        PplSetLocalNetmaskHandler(i % 2 ? AnswerFixed : nullptr);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(0, bad.load());
}

} // namespace

TEST_F(PplNetIfNet, NetmaskOfTheInterfaceHoldingAnAddress)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    // Gives the link two addresses with different prefixes, so the mask has to belong to the
    // address asked for and not just to the interface.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add 198.19.7.1/16 dev " + peer.LocalIf()));
    struct Case {
        const char* address;
        unsigned int size;
        PplStatus status;
        const char* text;
    };
    // A prefix of 16 gives 255.255.0.0. Size 4 leaves room for "255" and the NUL, and this query
    // also counts a cut mask as success.
    const Case cases[] = {
        {"127.0.0.1", 16, PPL_STATUS_OK, "255.0.0.0"},
        {"198.18.0.1", 16, PPL_STATUS_OK, "255.255.255.0"},
        {"198.19.7.1", 16, PPL_STATUS_OK, "255.255.0.0"}, // a second address of the same link
        {"198.18.0.1", 4, PPL_STATUS_OK, "255"},
        {"198.18.0.2", 16, PPL_STATUS_FAILURE, ""}, // the peer's address is not ours
        {"host.example", 16, PPL_STATUS_INVALID, ""},
        {nullptr, 16, PPL_STATUS_INVALID, ""},
        {"127.0.0.1", 0, PPL_STATUS_INVALID, ""},
    };
    for (const Case& c : cases) {
        // Starts empty, so the row with size 0 can expect "" although nothing may be written
        // there.
        char out[32] = "";
        EXPECT_EQ(c.status, PplGetNetmaskOfAddress(c.address, out, c.size))
            << (c.address ? c.address : "null");
        EXPECT_STREQ(c.text, out);
    }
    char out[16];
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetNetmaskOfAddress("127.0.0.1", nullptr, sizeof out));
}
