// Interface address texts and the UUID node from the kernel, inside the private namespace:
// a veth interface answers, the absent default interface gives the fallback node.
#include <gtest/gtest.h>
#include <string.h>

#include "PirlVethPeer.h"
#include "VaskNwif.h"
#include "VaskUuid.h"
#include "VaskUuidInternal.h"

namespace
{

TEST(VaskNwifNet, VethInterfaceAddresses)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    char ip[VASK_NWIF_IP_SIZE], mac[VASK_NWIF_MAC_SIZE];
    ASSERT_EQ(0, VaskNwifGetIpAddressIF(peer.LocalIf().c_str(), ip));
    EXPECT_EQ(peer.LocalAddr(), ip);
    ASSERT_EQ(0, VaskNwifGetHwAddressIF(peer.LocalIf().c_str(), mac));
    EXPECT_EQ(peer.LocalMac(), mac);
    ASSERT_EQ(0, VaskNwifGetHwAddressShortIF(peer.LocalIf().c_str(), mac));
    EXPECT_STREQ("020000000001", mac);
    EXPECT_EQ(-1, VaskNwifGetHwAddressIF("lo", mac));
}

TEST(VaskNwifNet, NoDefaultInterfaceGivesTheFallbackNode)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    char buf[VASK_NWIF_MAC_SIZE];
    ASSERT_EQ(-1, VaskNwifGetHwAddressShort(buf)); // the namespace has no "eth0"
    ASSERT_EQ(-1, VaskNwifGetIpAddress(buf));
    vask_uuid_reset_state();
    vask_uuid_t u;
    vask_uuid_generate(u);
    const unsigned char fallback[6] = {0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(u + 10, fallback, 6));
    vask_uuid_reset_state();
}

} // namespace
