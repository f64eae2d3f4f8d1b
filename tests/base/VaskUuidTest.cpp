// UUID text form, comparison and copies, and version-1 generation with a frozen clock, a
// handler-supplied MAC for the node, and several threads at once.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "PplNetIf.h"
#include "VaskUuid.h"
#include "VaskUuidInternal.h"

namespace
{

// The bytes stand in the order of the text form, most significant first, so the same value serves
// the parse, unparse and field tests.
const vask_uuid_t kSample = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                             0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};

TEST(VaskUuidText, ParseAndUnparse)
{
    struct Case {
        const char* text;
        int result;
    };
    // The parser takes 32 hex digits, skips dashes wherever they stand and stops after the last
    // digit. The length alone decides nothing: 32 dashes fail, while 32 digits with a tail
    // succeed.
    const Case cases[] = {
        {"123e4567-e89b-12d3-a456-426614174000", 0},
        {"123e4567e89b12d3a456426614174000", 0},      // no dashes
        {"123E4567-E89B-12D3-A456-426614174000", 0},  // upper case
        {"123e4567e89b12d3a456426614174000xyz", 0},   // the tail is not examined
        {"-1-2-3e4567e89b12d3a456426614174000--", 0}, // dashes anywhere
        {"123e4567-e89b-12d3-a456-42661417400", -1},  // 35 characters, 31 digits
        {"123e4567e89b12d3a45642661417400", -1},      // 31 characters
        {"123e4567-e89b-12d3-a456 426614174000", -1}, // a space among the digits
        {"123e4567-e89b-12d3-a456-42661417400g", -1},
        {"--------------------------------", -1},    // 32 characters, no digits
        {"123e4567-e89b-12d3-a456-4266141740-", -1}, // 31 digits then the end
        {"", -1},
    };
    for (const Case& c : cases) {
        vask_uuid_t u;
        // The fill makes a parse that reports success without writing all 16 bytes fail the
        // comparison.
        memset(u, 0xee, sizeof u);
        ASSERT_EQ(c.result, vask_uuid_parse(c.text, u)) << c.text;
        if (c.result == 0) {
            EXPECT_TRUE(vask_uuid_compare(u, kSample)) << c.text;
        }
    }
    vask_uuid_t u;
    EXPECT_EQ(-1, vask_uuid_parse(nullptr, u));

    char text[VASK_UUID_STRING_SIZE];
    memset(text, 'z', sizeof text);
    // The result is the length without the NUL. As the buffer holds no zero beforehand, the next
    // check also proves that a terminator was written.
    EXPECT_EQ(36, vask_uuid_unparse(kSample, text));
    EXPECT_STREQ("123e4567-e89b-12d3-a456-426614174000", text);
    ASSERT_EQ(0, vask_uuid_parse(text, u));
    EXPECT_TRUE(vask_uuid_compare(u, kSample));
}

TEST(VaskUuidText, CompareCopyClear)
{
    vask_uuid_t a, b;
    EXPECT_EQ(a, vask_uuid_copy(a, kSample));
    // The result is 1 for equal and 0 for different, the reverse of memcmp, so it can be used
    // directly as a condition.
    EXPECT_EQ(1, vask_uuid_compare(a, kSample));
    vask_uuid_copy(b, a);
    b[15] ^= 1;
    EXPECT_EQ(0, vask_uuid_compare(a, b));
    EXPECT_FALSE(vask_uuid_is_null(a));
    vask_uuid_clear(a);
    EXPECT_TRUE(vask_uuid_is_null(a));

    // Overlapping copy inside one buffer.
    unsigned char buf[20];
    for (int i = 0; i < 20; ++i) {
        buf[i] = static_cast<unsigned char>(i);
    }
    // Source and destination share 14 bytes. A plain forward copy would overwrite buf[2] before
    // reading it and repeat 0, 1 through the buffer, so the copy has to behave like memmove.
    vask_uuid_copy(buf + 2, buf);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i, buf[i + 2]);
    }
}

TEST(VaskUuidText, FieldsRoundTrip)
{
    VaskUuidFields f;
    // Despite its name this fills a struct of integers in host order, not text: the bytes 12 3e 45
    // 67 become 0x123e4567. vask_uuid_to_data is the inverse.
    vask_uuid_to_string(kSample, &f);
    EXPECT_EQ(0x123e4567u, f.time_low);
    EXPECT_EQ(0xe89b, f.time_mid);
    EXPECT_EQ(0x12d3, f.time_hi_and_version);
    EXPECT_EQ(0xa456, f.clock_seq);
    vask_uuid_t back;
    vask_uuid_to_data(&f, back);
    EXPECT_TRUE(vask_uuid_compare(back, kSample));
}

// Reassembles the 60-bit time from its three fields, lowest part first. The mask removes the
// version digit, so 0x12d3 contributes 0x2d3; without it the version would be counted as time.
uint64_t TimeStamp(const vask_uuid_t u)
{
    VaskUuidFields f;
    vask_uuid_to_string(u, &f);
    return static_cast<uint64_t>(f.time_low) | (static_cast<uint64_t>(f.time_mid) << 32) |
           (static_cast<uint64_t>(f.time_hi_and_version & 0x0fff) << 48);
}

// The handler is a plain function without a context argument, so its answer is passed through this
// global. A test that changes it must restore it.
const char* gMac = "00:1a:2b:3c:4d:5e";

PplStatus MacHandler(const char*, char* out, unsigned int size)
{
    snprintf(out, size, "%s", gMac);
    return PPL_STATUS_OK;
}

PplStatus FailingMacHandler(const char*, char*, unsigned int)
{
    return PPL_STATUS_FAILURE;
}

// Generation with the MAC query answered by a handler (no interface is touched) and the
// generator's state as at load.
class VaskUuidGenerate : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PplSetLocalMacAddressHandler(MacHandler);
        // The generator keeps its node after the first use, so without this reset an earlier node
        // would remain and the handler would not be asked.
        vask_uuid_reset_state();
    }
    void TearDown() override
    {
        PplSetLocalMacAddressHandler(nullptr);
        vask_uuid_reset_state();
    }
};

TEST_F(VaskUuidGenerate, FrozenClockGivesConsecutiveTimeStamps)
{
    PirlFakeClock clock(PirlFakeClock::kWallClock, 1700000000, 123456);
    // Time stamps count units of 100 ns: seconds times 10000000 plus microseconds times 10, here
    // 17000000001234560 before the offset. The ULL suffixes keep the product out of 32-bit
    // arithmetic.
    const uint64_t t = 1700000000ULL * 10000000ULL + 123456ULL * 10 + VASK_UUID_EPOCH_OFFSET;
    vask_uuid_t a, b, c;
    vask_uuid_generate(a);
    vask_uuid_generate(b);
    EXPECT_EQ(t, TimeStamp(a));
    EXPECT_EQ(t + 1, TimeStamp(b));
    // A clock that steps back still gives the next stamp.
    clock.AdvanceMs(-5000);
    vask_uuid_generate_time_mac(c);
    EXPECT_EQ(t + 2, TimeStamp(c));
    // The clock is now 5000 ms after its start, ahead of the last stamp, so the real time is used
    // again instead of last plus one.
    clock.AdvanceMs(10000);
    vask_uuid_generate(c);
    EXPECT_EQ(t + 5000 * 10000ULL, TimeStamp(c));
}

TEST_F(VaskUuidGenerate, VersionVariantAndNode)
{
    vask_uuid_t u;
    vask_uuid_generate(u);
    EXPECT_EQ(0x10, u[6] & 0xf0);
    // The upper bits are the variant and the rest is a clock sequence of 0, as expected just after
    // a reset.
    EXPECT_EQ(0x80, u[8]);
    EXPECT_EQ(0x00, u[9]);
    const unsigned char node[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(0, memcmp(u + 10, node, 6));
    char text[VASK_UUID_STRING_SIZE];
    vask_uuid_unparse(u, text);
    EXPECT_STREQ("001a2b3c4d5e", text + 24);
}

TEST_F(VaskUuidGenerate, NodeIsReadOncePerProcess)
{
    vask_uuid_t u;
    vask_uuid_generate(u);
    // If the node were queried again, this handler would bring in the fallback node, whose second
    // byte is 0 and not 0x1a.
    PplSetLocalMacAddressHandler(FailingMacHandler);
    vask_uuid_generate(u);
    EXPECT_EQ(0x1a, u[11]); // still the first node
}

TEST_F(VaskUuidGenerate, FallbackNodeWhenTheMacQueryFails)
{
    struct Case {
        PplNetIfHandler handler;
        const char* mac;
    };
    const Case cases[] = {
        {FailingMacHandler, nullptr},
        {MacHandler, "zz:zz:zz:zz:zz:zz"}, // not hex
        {MacHandler, "00:1a:2b"},          // too short
    };
    const unsigned char fallback[6] = {0x80, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        if (c.mac != nullptr) {
            gMac = c.mac;
        }
        PplSetLocalMacAddressHandler(c.handler);
        // Without a reset for each row, the node found for the previous row would be kept and the
        // new handler would go untested.
        vask_uuid_reset_state();
        vask_uuid_t u;
        vask_uuid_generate(u);
        EXPECT_EQ(0, memcmp(u + 10, fallback, 6)) << (c.mac ? c.mac : "failing handler");
    }
    // The checks in the loop do not end the test when they fail, so this line is still reached and
    // later tests see the usual address.
    gMac = "00:1a:2b:3c:4d:5e";
}

TEST_F(VaskUuidGenerate, ConcurrentGenerationGivesUniqueIncreasingIds)
{
    const int kThreads = 4, kEach = 250;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread appends only to its own list, and the outer vector is not resized, so no
        // lock is needed. i is captured by value because the loop goes on changing it.
        threads.emplace_back([&made, i] {
            uint64_t last = 0;
            for (int k = 0; k < kEach; ++k) {
                vask_uuid_t u;
                vask_uuid_generate(u);
                uint64_t t = TimeStamp(u);
                // Order is promised only within one thread. A violation is stored as a marker and
                // reported after the threads have been joined.
                if (t <= last) {
                    made[i].push_back("not increasing");
                }
                last = t;
                char text[VASK_UUID_STRING_SIZE];
                vask_uuid_unparse(u, text);
                made[i].push_back(text);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::set<std::string> all;
    for (const auto& list : made) {
        for (const std::string& s : list) {
            EXPECT_NE("not increasing", s);
            all.insert(s);
        }
    }
    // A duplicate from any two threads would collapse in the set and leave fewer than 4 * 250 =
    // 1000 entries.
    EXPECT_EQ(static_cast<size_t>(kThreads * kEach), all.size());
}

} // namespace
