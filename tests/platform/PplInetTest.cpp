// Address conversion between text and numeric form, and the byte-order helpers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include "PplInet.h"

namespace
{

// Checks address parsing, address formatting and the byte-order helpers against fixed values and
// the system's own functions. Parsed addresses are compared in host order through ntohl, so the
// expected constants hold on machines of either byte order. The two parsers differ in strictness,
// and each has its own table of accepted and refused text.
TEST(PplInet, PToNAcceptsOnlyDottedQuads)
{
    struct Case {
        const char* text;
        PplStatus status;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"192.168.0.1", PPL_STATUS_OK, 0xc0a80001},
        {"0.0.0.0", PPL_STATUS_OK, 0},
        {"255.255.255.255", PPL_STATUS_OK, 0xffffffff},
        {"192.168.1", PPL_STATUS_INVALID, 0},
        {"3232235521", PPL_STATUS_INVALID, 0},
        {"0x7f.0.0.1", PPL_STATUS_INVALID, 0},
        {"256.0.0.1", PPL_STATUS_INVALID, 0},
        {"1.2.3.4 ", PPL_STATUS_INVALID, 0},
        {" 1.2.3.4", PPL_STATUS_INVALID, 0},
        {"", PPL_STATUS_INVALID, 0},
        {"host.example", PPL_STATUS_INVALID, 0},
    };
    for (const Case& c : cases) {
        in_addr a{};
        EXPECT_EQ(c.status, PplInetPToN(AF_INET, c.text, &a)) << c.text;
        if (c.status == PPL_STATUS_OK) {
            EXPECT_EQ(c.hostOrder, ntohl(a.s_addr)) << c.text;
        }
    }
    in_addr a{};
    // The text is valid here, so the unknown family alone causes the different status.
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, PplInetPToN(12345, "1.2.3.4", &a));
    EXPECT_EQ(PPL_STATUS_INVALID, PplInetPToN(AF_INET, nullptr, &a));
}

TEST(PplInet, AToNTakesTheClassicForms)
{
    struct Case {
        const char* text;
        PplStatus status;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"10.0.0.1", PPL_STATUS_OK, 0x0a000001},
        {"127.1", PPL_STATUS_OK, 0x7f000001},
        {"not an address", PPL_STATUS_INVALID, 0},
        {"", PPL_STATUS_INVALID, 0},
    };
    for (const Case& c : cases) {
        in_addr a{};
        EXPECT_EQ(c.status, PplInetAToN(c.text, &a)) << c.text;
        if (c.status == PPL_STATUS_OK) {
            EXPECT_EQ(c.hostOrder, ntohl(a.s_addr)) << c.text;
        }
    }
}

TEST(PplInet, NToPReportsSmallBuffersAndUnknownFamilies)
{
    in_addr a{};
    a.s_addr = htonl(0xc0a800fe);
    char text[INET_ADDRSTRLEN];
    ASSERT_EQ(PPL_STATUS_OK, PplInetNToP(AF_INET, &a, text, sizeof text));
    EXPECT_STREQ("192.168.0.254", text);
    EXPECT_STREQ("192.168.0.254", PplInetNToA(a));
    char small[13]; // one byte short
    EXPECT_EQ(PPL_STATUS_INVALID, PplInetNToP(AF_INET, &a, small, sizeof small));
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, PplInetNToP(12345, &a, text, sizeof text));
}

TEST(PplInet, ByteOrder)
{
    EXPECT_EQ(htonl(0x01020304u), PplInetHToNL(0x01020304u));
    EXPECT_EQ(0x01020304u, PplInetNToHL(PplInetHToNL(0x01020304u)));
    EXPECT_EQ(htons(0x0102), PplInetHToNS(0x0102));
    EXPECT_EQ(0x0102, PplInetNToHS(PplInetHToNS(0x0102)));
    const uint8_t* bytes = nullptr;
    uint32_t n = PplInetHToNL(0x01020304u);
    // A round trip would also pass if both helpers did nothing. Looking at the bytes proves that
    // the most significant one comes first.
    bytes = reinterpret_cast<const uint8_t*>(&n);
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(4, bytes[3]);
}

} // namespace
