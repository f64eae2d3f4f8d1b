// Interface address texts over handler-supplied answers (no interface is touched).
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "PplNetIf.h"
#include "VaskNwif.h"

namespace
{

// Runs the VaskNwif address calls against one scripted handler that serves both the IP and the MAC
// lookup. A test sets gAnswer and gStatus, makes the call, then checks the returned text and,
// through gAsked, the interface name that was passed down. The fixture installs the handler before
// a test and clears it afterwards.
std::string gAsked;
const char* gAnswer = "";
PplStatus gStatus = PPL_STATUS_OK;

// The text is written even when gStatus is a failure, so the callers must go by the status and not
// by the buffer.
PplStatus Answer(const char* name, char* out, unsigned int size)
{
    gAsked = name;
    snprintf(out, size, "%s", gAnswer);
    return gStatus;
}

class VaskNwif : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PplSetLocalIpAddressHandler(Answer);
        PplSetLocalMacAddressHandler(Answer);
        // gAnswer is not reset and carries over from an earlier test, so a test that depends on
        // the text sets it first.
        gStatus = PPL_STATUS_OK;
    }
    void TearDown() override
    {
        PplSetLocalIpAddressHandler(nullptr);
        PplSetLocalMacAddressHandler(nullptr);
    }
};

TEST_F(VaskNwif, DefaultInterfaceAndShortForm)
{
    char buf[VASK_NWIF_MAC_SIZE];
    gAnswer = "00:1a:2b:3c:4d:5e";
    ASSERT_EQ(0, VaskNwifGetHwAddress(buf));
    EXPECT_STREQ("00:1a:2b:3c:4d:5e", buf);
    EXPECT_EQ(PPL_DEFAULT_NETIF_NAME, gAsked);
    ASSERT_EQ(0, VaskNwifGetHwAddressShort(buf));
    EXPECT_STREQ("001a2b3c4d5e", buf);
    ASSERT_EQ(0, VaskNwifGetHwAddressShortIF("wlan0", buf));
    EXPECT_STREQ("001a2b3c4d5e", buf);
    EXPECT_EQ("wlan0", gAsked);

    gAnswer = "10.0.0.7";
    char ip[VASK_NWIF_IP_SIZE];
    ASSERT_EQ(0, VaskNwifGetIpAddress(ip));
    EXPECT_STREQ("10.0.0.7", ip);
    EXPECT_EQ("eth0", gAsked);
    ASSERT_EQ(0, VaskNwifGetIpAddressIF("wlan0", ip));
    EXPECT_EQ("wlan0", gAsked);
}

TEST_F(VaskNwif, FailuresGiveMinusOne)
{
    char buf[VASK_NWIF_MAC_SIZE];
    gStatus = PPL_STATUS_FAILURE;
    EXPECT_EQ(-1, VaskNwifGetHwAddress(buf));
    EXPECT_EQ(-1, VaskNwifGetHwAddressShort(buf));
    EXPECT_EQ(-1, VaskNwifGetIpAddress(buf));
    gStatus = PPL_STATUS_OK;
    // The lookup succeeds here; the all-zero address alone turns the result into -1.
    gAnswer = "0.0.0.0";
    EXPECT_EQ(-1, VaskNwifGetIpAddress(buf));
    EXPECT_EQ(-1, VaskNwifGetIpAddressIF(nullptr, buf));
    EXPECT_EQ(-1, VaskNwifGetHwAddressIF("an-interface-name-too-long", buf));
    EXPECT_EQ(-1, VaskNwifGetHwAddressShortIF("eth0", nullptr));
}

} // namespace
