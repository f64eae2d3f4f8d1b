// The pure parts of the MAC lookup: ARP-cache lines and files, ARP reply frames, and the
// argument checks that come before any socket.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "PplNetIf.h"
#include "PplNetInternal.h"
#include "PplNetTestHooks.h"

namespace
{

const std::string kArpDir = std::string(PIRL_TEST_FIXTURES_DIR) + "/arp/";

class PplArpCache : public ::testing::Test
{
  protected:
    // Keeps the path in a member, so the pointer given to the hook stays valid for the rest of the
    // test, until TearDown resets it.
    void Use(const std::string& file)
    {
        path_ = kArpDir + file;
        PplNetTestSetArpCachePath(path_.c_str());
    }
    void TearDown() override { PplNetTestSetArpCachePath(nullptr); }
    std::string path_;
};

TEST_F(PplArpCache, ReadsCompleteEntriesOnly)
{
    struct Case {
        const char* file;
        const char* target;
        bool found;
        const char* mac;
    };
    const Case cases[] = {
        {"cache.txt", "192.168.0.10", true, "00:11:22:33:44:55"},
        {"cache.txt", "192.168.0.1", false, ""},                  // only a .10 line
        {"cache.txt", "192.168.0.20", false, ""},                 // flags 0x0: incomplete
        {"cache.txt", "192.168.0.30", true, "aa:bb:cc:dd:ee:0f"}, // lowered
        {"cache.txt", "192.168.0.40", false, ""},                 // cut before the flags
        {"cache.txt", "192.168.0.50", false, ""},                 // no colon
        {"cache.txt", "11.0.0.1", false, ""},                     // only "111.0.0.1"
        {"cache.txt", "10.1.2.3", true, "02:00:00:00:00:09"},     // tab separated
        {"cache.txt", "192.168.0.60", true, "02:00:00:00:00:60"}, // MAC ends the line
        {"cache.txt", "0x1", false, ""},                          // a later field
        {"cache.txt", "", false, ""},
        {"crlf.txt", "192.168.0.70", true, "02:00:00:00:00:70"},
        {"crlf.txt", "192.168.0.71", true, "02:00:00:00:00:71"}, // last line, no line end
        {"empty.txt", "192.168.0.10", false, ""},
        {"no-such-file.txt", "192.168.0.10", false, ""},
    };
    for (const Case& c : cases) {
        Use(c.file);
        char out[32] = {};
        EXPECT_EQ(c.found, pplReadArpCache(c.target, out, sizeof out) != 0) << c.file << " " << c.target;
        // out starts zeroed, so an empty string here also shows that a failed search left no
        // partial MAC behind.
        EXPECT_STREQ(c.mac, out) << c.file << " " << c.target;
    }
    Use("cache.txt");
    char out[4] = {};
    EXPECT_FALSE(pplReadArpCache(nullptr, out, sizeof out));
}

TEST_F(PplArpCache, CopiesAtMostSizeMinusOne)
{
    Use("cache.txt");
    struct Case {
        unsigned int size;
        const char* mac;
    };
    // The size includes the terminator: 17 leaves 16 characters and loses the last digit, and 1
    // leaves room for the terminator alone. A cut result still counts as found.
    const Case cases[] = {{18, "00:11:22:33:44:55"}, {17, "00:11:22:33:44:5"}, {9, "00:11:22"}, {1, ""}};
    for (const Case& c : cases) {
        // One byte more than the stated size, so out[c.size] reveals a write past the end.
        std::vector<char> out(c.size + 1, 'z');
        EXPECT_TRUE(pplReadArpCache("192.168.0.10", out.data(), c.size));
        EXPECT_STREQ(c.mac, out.data());
        EXPECT_EQ('z', out[c.size]);
    }
    char untouched = 'z';
    // With size 0 there is no room even for a terminator: the entry is still reported as found,
    // and nothing may be written.
    EXPECT_TRUE(pplReadArpCache("192.168.0.10", &untouched, 0));
    EXPECT_EQ('z', untouched);
}

TEST_F(PplArpCache, OverLongLinesAreNotSplitIntoFakeLines)
{
    // A line of 1100 characters whose tail, read on its own, would look like an entry.
    char name[] = "/tmp/pirl-arp-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::string padding(1100 - 60, 'x');
    fprintf(f, "%s 192.168.9.9      0x1         0x2         02:00:00:00:09:09     *  eth0\n",
            padding.c_str());
    // A normal entry right after the long line shows that reading picks up again at the next real
    // line start.
    fprintf(f, "192.168.9.8      0x1         0x2         02:00:00:00:09:08     *  eth0\n");
    // Flushes the buffered text and closes fd too, which the stream took over. Before this the
    // lookup might see an incomplete file.
    fclose(f);
    PplNetTestSetArpCachePath(name);
    char out[18] = {};
    EXPECT_FALSE(pplReadArpCache("192.168.9.9", out, sizeof out));
    EXPECT_TRUE(pplReadArpCache("192.168.9.8", out, sizeof out));
    EXPECT_STREQ("02:00:00:00:09:08", out);
    unlink(name);
}

TEST(PplArpCacheLine, MatchesOnlyTheAddressField)
{
    struct Case {
        const char* line;
        const char* target;
        int result;
        const char* mac;
    };
    // OTHER means the first field is not the target followed by a separator. UNUSABLE means the
    // address matched but the line gives no complete entry: flags 0x0, no MAC, or a malformed one
    // such as "a:bb:...". A line end stops the search, so a MAC after "\n" does not count.
    const Case cases[] = {
        {"10.0.0.1 0x1 0x2 aa:bb:cc:dd:ee:ff * eth0", "10.0.0.1", PPL_ARP_LINE_FOUND, "aa:bb:cc:dd:ee:ff"},
        {"10.0.0.10 0x1 0x2 aa:bb:cc:dd:ee:ff * eth0", "10.0.0.1", PPL_ARP_LINE_OTHER, ""},
        {"10.0.0.1", "10.0.0.1", PPL_ARP_LINE_OTHER, ""}, // no separator after the address
        {"10.0.0.1 ", "10.0.0.1", PPL_ARP_LINE_UNUSABLE, ""},
        {"10.0.0.1 0x1 0x2", "10.0.0.1", PPL_ARP_LINE_UNUSABLE, ""}, // no colon
        {"10.0.0.1 0x1 0x0 aa:bb:cc:dd:ee:ff", "10.0.0.1", PPL_ARP_LINE_UNUSABLE, ""},
        {"10.0.0.1 0x1 0x2 a:bb:cc:dd:ee:ff", "10.0.0.1", PPL_ARP_LINE_UNUSABLE, ""},
        {"10.0.0.1 0x1 0x2 AB:CD:EF:01:23:45\r\n", "10.0.0.1", PPL_ARP_LINE_FOUND, "ab:cd:ef:01:23:45"},
        {"10.0.0.1 0x1 0x2\n00:11:22:33:44:55", "10.0.0.1", PPL_ARP_LINE_UNUSABLE, ""}, // next line
        {"x 10.0.0.1 0x1 0x2 aa:bb:cc:dd:ee:ff", "10.0.0.1", PPL_ARP_LINE_OTHER, ""},   // not the first field
        {"  10.0.0.1\t0x1 0x2 aa:bb:cc:dd:ee:ff", "10.0.0.1", PPL_ARP_LINE_FOUND, "aa:bb:cc:dd:ee:ff"},
        {"10.0.0.1 0x1 0x2 aa:bb:cc:dd:ee:ff * 10.0.0.2", "10.0.0.2", PPL_ARP_LINE_OTHER, ""},
        {"", "10.0.0.1", PPL_ARP_LINE_OTHER, ""},
    };
    for (const Case& c : cases) {
        char out[32] = {};
        EXPECT_EQ(c.result, pplArpCacheMatchLine(c.line, c.target, out, sizeof out)) << c.line;
        EXPECT_STREQ(c.mac, out) << c.line;
    }
}

// A reply frame from 198.18.0.<last> with MAC 02:00:00:00:00:<last>.
std::vector<uint8_t> Reply(uint8_t last)
{
    // Hardware type 1, protocol 0x0800, address lengths 6 and 4, and operation 2 fill bytes 0 to
    // 7. The sender's MAC is at 8 to 13 and its address at 14 to 17; the target's pair fills 18 to
    // 27.
    std::vector<uint8_t> f = {0,   1,  8, 0,    6, 4, 0, 2, 2, 0, 0,   0,  0, last,
                              198, 18, 0, last, 2, 0, 0, 0, 0, 1, 198, 18, 0, 1};
    return f;
}

TEST(PplArpReply, AcceptsOnlyWellFormedRepliesFromTheTarget)
{
    struct Case {
        const char* what;
        size_t offset; // byte to change, or SIZE_MAX
        uint8_t value;
        size_t length;
        const char* target;
        bool ok;
    };
    const size_t kNone = static_cast<size_t>(-1);
    // Each altered case changes a single byte of a good reply, so just one check can refuse it.
    // Value 6 at offset 3 turns protocol 0x0800 into 0x0806, and value 1 at offset 6 makes the
    // operation 0x0102, which a test of the low byte alone would accept.
    const Case cases[] = {
        {"reply", kNone, 0, 28, "198.18.0.2", true},
        {"padded reply", kNone, 0, 46, "198.18.0.2", true},
        {"short", kNone, 0, 27, "198.18.0.2", false},
        {"empty", kNone, 0, 0, "198.18.0.2", false},
        {"hardware type 6", 1, 6, 28, "198.18.0.2", false},
        {"protocol 0x0806", 3, 6, 28, "198.18.0.2", false},
        {"hardware length 8", 4, 8, 28, "198.18.0.2", false},
        {"protocol length 16", 5, 16, 28, "198.18.0.2", false},
        {"request", 7, 1, 28, "198.18.0.2", false},
        {"operation 0x0102", 6, 1, 28, "198.18.0.2", false},
        {"other sender", 17, 3, 28, "198.18.0.2", false},
        {"prefix of target", kNone, 0, 28, "198.18.0.20", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = Reply(2);
        // The buffer never has fewer than 28 bytes, even when a length of 27 or 0 is passed. The
        // short cases thus hold a good reply and can be refused only for their length.
        f.resize(std::max<size_t>(c.length, 28), 0);
        if (c.offset != kNone) {
            f[c.offset] = c.value;
        }
        char mac[18] = {};
        EXPECT_EQ(c.ok, pplArpCheckReply(f.data(), c.length, c.target, mac, sizeof mac) != 0) << c.what;
        EXPECT_STREQ(c.ok ? "02:00:00:00:00:02" : "", mac) << c.what;
    }
}

TEST(PplArpReply, HighOctetsReadAsUnsigned)
{
    // Bytes from 128 up would turn negative if read as signed char. 200 must appear as "200" in
    // the address and as "c8" in the MAC.
    std::vector<uint8_t> f = Reply(200);
    f[14] = 250;
    f[8] = 0xfe;
    char mac[18] = {};
    ASSERT_TRUE(pplArpCheckReply(f.data(), f.size(), "250.18.0.200", mac, sizeof mac));
    EXPECT_STREQ("fe:00:00:00:00:c8", mac);
    char small[6] = {};
    ASSERT_TRUE(pplArpCheckReply(f.data(), f.size(), "250.18.0.200", small, sizeof small));
    EXPECT_STREQ("fe:00", small);
}

TEST(PplGetMacAddressArgs, RefusedBeforeAnySocket)
{
    char out[18] = {};
    // Linux interface names have at most 15 characters plus a terminator, so 16 is the shortest
    // length that is too long.
    const std::string sixteen(16, 'e');
    EXPECT_EQ(PPL_STATUS_NOT_PERMITTED, PplGetMacAddress(nullptr, "10.0.0.2", out, sizeof out, 10, 0));
    EXPECT_EQ(PPL_STATUS_NOT_PERMITTED,
              PplGetMacAddress(sixteen.c_str(), "10.0.0.2", out, sizeof out, 10, 0));
    // A missing buffer and a size of 0 are both invalid, whether or not the machine has an eth0.
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetMacAddress("eth0", "10.0.0.2", nullptr, 18, 10, 0));
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetMacAddress("eth0", "10.0.0.2", out, 0, 10, 0));
}

} // namespace
