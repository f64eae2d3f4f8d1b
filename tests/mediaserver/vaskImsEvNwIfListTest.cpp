// The interface-list payload: the UDN taken from the first MAC address, bounded and
// terminated copies, the copy of an empty list and copies that run out of memory.
#include <gtest/gtest.h>

#include <string.h>

#include "PirlAllocFail.h"
#include "VaskStatus.h"
#include "vaskImsEvNwIfList.h"

namespace
{

// Checks that an interface list built from raw records, and each copy of it, holds the expected
// addresses and UDN, or reports itself invalid when memory runs out. Info builds the input
// records, SetNwIfInfo fills a list from them, and the copy constructor is then tested against the
// same expectations. The allocation test steers the shared counter g_failAfter, which must be back
// at -1 before anything else allocates.
VaskNwIfInfo Info(const char* ip, const char* mac, const char* netmask)
{
    VaskNwIfInfo info;
    // Clears the fields that are not set below and the bytes behind the short texts.
    memset(&info, 0, sizeof info);
    strncpy(info.ipAddress, ip, sizeof info.ipAddress);
    strncpy(info.macAddress, mac, sizeof info.macAddress);
    strncpy(info.netmask, netmask, sizeof info.netmask);
    info.isUp = info.isActive = true;
    return info;
}

} // namespace

// The UDN is the first MAC without its colons: "aa:bb:cc:dd:ee:ff" gives "aabbccddeeff". An empty
// MAC gives an empty UDN, not null.
TEST(vaskImsEvNwIfListTest, RecordsAndUdnFromInterfaceRecords)
{
    struct Case {
        VaskNwIfInfo first;
        const char* ip;
        const char* udn;
    };
    // Full fields must be cut to leave room for a NUL: 16 address characters become 15, and 18 MAC
    // characters become 17, with no colons to remove.
    VaskNwIfInfo unterminated = Info("", "", "");
    memset(unterminated.ipAddress, '1', sizeof unterminated.ipAddress);   // 16 characters, no NUL
    memset(unterminated.macAddress, 'a', sizeof unterminated.macAddress); // 18 characters, no NUL
    const Case cases[] = {
        {Info("192.168.1.10", "aa:bb:cc:dd:ee:ff", "255.255.255.0"), "192.168.1.10", "aabbccddeeff"},
        {Info("255.255.255.255", "02:00:00:00:00:01", "255.0.0.0"), "255.255.255.255", "020000000001"},
        {Info("127.0.0.1", "", "255.0.0.0"), "127.0.0.1", ""}, // loopback has no MAC
        {unterminated, "111111111111111", "aaaaaaaaaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        // The second record has a different MAC, so a UDN taken from the wrong record would be
        // noticed.
        VaskNwIfInfo infos[2] = {c.first, Info("10.0.0.2", "11:22:33:44:55:66", "255.255.0.0")};
        vaskImsEvNwIfList list;
        ASSERT_EQ(VASK_OK, list.SetNwIfInfo(2, infos));
        ASSERT_TRUE(list.IsValid());
        ASSERT_EQ(2u, list.GetCount());
        EXPECT_STREQ(c.ip, list.GetNwAddress(0).ipAddress);
        EXPECT_STREQ("10.0.0.2", list.GetNwAddress(1).ipAddress);
        EXPECT_STREQ("255.255.0.0", list.GetNwAddress(1).netmask);
        EXPECT_STREQ(c.udn, list.GetUDN());

        // The copy must give the same texts, and its port is expected to be 0 since the records
        // supply none.
        vaskImsEvNwIfList copy(list);
        EXPECT_TRUE(copy.IsValid());
        ASSERT_EQ(2u, copy.GetCount());
        EXPECT_STREQ(c.ip, copy.GetNwAddress(0).ipAddress);
        EXPECT_STREQ(list.GetNwAddress(0).netmask, copy.GetNwAddress(0).netmask);
        EXPECT_STREQ(c.udn, copy.GetUDN());
        EXPECT_EQ(0u, copy.GetNwAddress(0).port);
    }
}

// A list that was never filled has a null UDN but still counts as valid, and so must its copy.
TEST(vaskImsEvNwIfListTest, EmptyListCopiesEmpty)
{
    vaskImsEvNwIfList empty;
    vaskImsEvNwIfList copy(empty);
    EXPECT_EQ(0u, copy.GetCount());
    EXPECT_EQ(nullptr, copy.GetUDN());
    EXPECT_TRUE(copy.IsValid());
}

// Two records need 1 + 2 * 2 + 1 = 6 allocations, hence n from 0 to 5. Both the copy constructor
// and SetNwIfInfo are tried at each point.
TEST(vaskImsEvNwIfListTest, AllocationFailureLeavesCopyInvalid)
{
    VaskNwIfInfo infos[2] = {Info("10.0.0.1", "aa:bb:cc:dd:ee:ff", "255.0.0.0"),
                             Info("10.0.0.2", "aa:bb:cc:dd:ee:00", "255.0.0.0")};
    vaskImsEvNwIfList list;
    ASSERT_EQ(VASK_OK, list.SetNwIfInfo(2, infos));
    // Records, then two texts per record, then the UDN: fail each allocation in turn.
    for (int n = 0; n < 6; ++n) {
        g_failAfter = n;
        vaskImsEvNwIfList copy(list);
        // Switched off before the expectation, because gtest may allocate too.
        g_failAfter = -1;
        EXPECT_FALSE(copy.IsValid()) << "allocation " << n;

        vaskImsEvNwIfList filled;
        g_failAfter = n;
        int rc = filled.SetNwIfInfo(2, infos);
        g_failAfter = -1;
        EXPECT_EQ(VASK_ERR_NO_MEMORY, rc) << "allocation " << n;
        EXPECT_FALSE(filled.IsValid());
        // A failed fill must not leave a partial list: the count is 0 even when the records
        // themselves had been allocated.
        EXPECT_EQ(0u, filled.GetCount());
    }
    // Shows that the source list was not harmed by the failed copies.
    vaskImsEvNwIfList copy(list); // and the full copy is valid
    EXPECT_TRUE(copy.IsValid());
}
