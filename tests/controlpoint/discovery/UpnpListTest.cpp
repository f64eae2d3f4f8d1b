// The fixed-capacity pointer list: a full list refuses, both ways of construction own the array.
#include <gtest/gtest.h>

#include "UpnpCpStatus.h"
#include "UpnpList.h"

namespace
{

// A capacity of 2 takes two pointers in order at indexes 0 and 1. The third add is refused and the
// count stays 2, and indexes on either side of that range read back as null.
TEST(UpnpListTest, FullListRefusesAndElementsReadBack)
{
    int a = 1, b = 2, c = 3;
    UpnpList list(2);
    ASSERT_TRUE(list.IsMemoryAllocated());
    EXPECT_EQ(0, list.AddElement(&a));
    EXPECT_EQ(0, list.AddElement(&b));
    EXPECT_EQ(UPNP_ERR_INVALID, list.AddElement(&c));
    EXPECT_EQ(2, list.GetCount());
    EXPECT_EQ(&a, list.GetElement(0));
    EXPECT_EQ(&b, list.GetElement(1));
    EXPECT_EQ(nullptr, list.GetElement(2));
    EXPECT_EQ(nullptr, list.GetElement(-1));
}

TEST(UpnpListTest, TakesTheCallersArrayAsFull)
{
    int a = 1;
    void** array = new void* [2] { &a, nullptr };
    // The count equals the given capacity and the null entry counts too, so one more add finds no
    // room.
    UpnpList list(2, array); // deleted with the list
    EXPECT_TRUE(list.IsMemoryAllocated());
    EXPECT_EQ(2, list.GetCount());
    EXPECT_EQ(&a, list.GetElement(0));
    EXPECT_EQ(UPNP_ERR_INVALID, list.AddElement(&a));

    // Zero capacity still reports its memory as allocated, although the first add is refused.
    UpnpList empty(0);
    EXPECT_TRUE(empty.IsMemoryAllocated());
    EXPECT_EQ(UPNP_ERR_INVALID, empty.AddElement(&a));
}

} // namespace
