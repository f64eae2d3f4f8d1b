// VaskPI4thField: DLNA.ORG_FLAGS bits and their defaults.
#include "VaskPI4thField.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Cap = VaskPI4thField::CapabilityType;

const int kDefaults[12] = {0, 0, -1, -1, -1, 0, -1, -1, 0, 0, 0, -1}; // bits 20 to 31

TEST(VaskPI4thField, ReadsTheHighFlagBits)
{
    // 0x0170: bits 24, 22, 21 and 20.
    VaskPI4thField f("DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    const int expected[12] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int bit = 20; bit <= 31; ++bit) {
        EXPECT_EQ(expected[bit - 20], f.GetCapability(static_cast<Cap>(bit))) << bit;
    }
    EXPECT_EQ(1, f.GetCapability(VaskPI4thField::DLNA_V15));
    EXPECT_EQ(1, f.GetCapability(VaskPI4thField::STREAMING_TRANSFER));
}

TEST(VaskPI4thField, FlagsTable)
{
    struct Case {
        const char* field;
        int values[12]; // bits 20 to 31
    };
    const Case cases[] = {
        // All high bits set, in either case of hex digit.
        {"DLNA.ORG_FLAGS=FFF00000000000000000000000000000", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"DLNA.ORG_FLAGS=fff00000000000000000000000000000", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Bit 20 set: the zeros are read, not defaulted.
        {"DLNA.ORG_FLAGS=F0100000000000000000000000000000", {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        // Bit 20 clear: bit 21 is read, bits 22-31 take their defaults.
        {"DLNA.ORG_FLAGS=FFE00000000000000000000000000000", {0, 1, -1, -1, -1, 0, -1, -1, 0, 0, 0, -1}},
        {"DLNA.ORG_FLAGS=0000", {0, 0, -1, -1, -1, 0, -1, -1, 0, 0, 0, -1}},
        // Exactly four characters are enough; quotes and spaces around the value go.
        {"DLNA.ORG_FLAGS=0110", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"dlna.org_flags = \"0110\" ", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VaskPI4thField f(c.field);
        ASSERT_TRUE(f.IsValid()) << c.field;
        for (int bit = 20; bit <= 31; ++bit) {
            EXPECT_EQ(c.values[bit - 20], f.GetCapability(static_cast<Cap>(bit)))
                << c.field << " bit " << bit;
        }
    }
}

TEST(VaskPI4thField, UnreadableFlagsGiveTheDefaults)
{
    const char* fields[] = {
        "",
        "DLNA.ORG_PN=MP3",           // absent
        "DLNA.ORG_FLAGS",            // no value
        "DLNA.ORG_FLAGS=",           // empty
        "DLNA.ORG_FLAGS=017",        // shorter than 4 characters
        "DLNA.ORG_FLAGS=01G00000",   // not hexadecimal
        "DLNA.ORG_FLAGS=0x17000000", // a prefix is not a digit
        "DLNA.ORG_FLAGS= 0 17",      // inner space
        "DLNA.ORG_FLAGS=\"0170",     // unterminated quote: nothing parsed
    };
    for (const char* field : fields) {
        VaskPI4thField f(field);
        for (int bit = 20; bit <= 31; ++bit) {
            EXPECT_EQ(kDefaults[bit - 20], f.GetCapability(static_cast<Cap>(bit))) << field << " bit " << bit;
        }
    }
}

TEST(VaskPI4thField, TypesOutsideTheRangeGiveMinusOne)
{
    VaskPI4thField f("DLNA.ORG_FLAGS=FFFFFFFF000000000000000000000000");
    const int types[] = {-1, 0, 16, 19, 32, 64};
    for (int t : types) {
        EXPECT_EQ(-1, f.GetCapability(static_cast<Cap>(t))) << t;
    }
}

} // namespace
