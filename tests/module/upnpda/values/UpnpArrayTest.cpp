// UpnpArray: growth, null gaps, bounds, and growth refused before it passes 32 bits.
#include "UpnpArray.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "PirlAllocFail.h"
#include "UpnpStatus.h"

namespace
{
// Exercises a growable array of pointers through its count, its capacity and the status of each
// call. The three integers only supply distinct addresses; their values are not used. The tests go
// from ordinary growth to sizes that would wrap a 32-bit number, and then to failed allocations,
// where the array must keep what it held.
int g_a, g_b, g_c;

// Reaches the fields to put an array near the 32-bit limit without 2^31 real slots.
class NearLimitArray : public UpnpArray
{
  public:
    NearLimitArray() : UpnpArray(4) {}
    // Changes the two fields only; the storage still has the four slots from the constructor, so
    // no slot beyond those may be touched while the values are faked.
    void Fake(uint32_t count, uint32_t capacity)
    {
        m_count = count;
        m_capacity = capacity;
    }
};
} // namespace

TEST(UpnpArrayTest, SetBeyondTheCountLeavesNullGaps)
{
    UpnpArray array(2);
    ASSERT_TRUE(array.IsValid());
    ASSERT_EQ(UPNP_OK, array.Set(5, &g_a));
    // Growth goes to twice the index, 2 * 5 = 10. Doubling the old capacity of 2 would have passed
    // through 4 and 8.
    EXPECT_EQ(10u, array.GetCapacity());
    EXPECT_EQ(6u, array.GetCount());
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(nullptr, array.Get(i)) << i;
    }
    EXPECT_EQ(&g_a, array.Get(5));
    // Index 6 is inside the capacity of 10 but equal to the count, so Get is bounded by the count.
    EXPECT_EQ(nullptr, array.Get(6));
    ASSERT_EQ(UPNP_OK, array.Set(1, &g_b)); // inside the count: replaced, count kept
    EXPECT_EQ(&g_b, array.Get(1));
    EXPECT_EQ(6u, array.GetCount());
}

TEST(UpnpArrayTest, PushDoublesAndPopReturnsInReverse)
{
    UpnpArray array(0);
    // A requested size of 0 still gives one slot.
    EXPECT_EQ(1u, array.GetCapacity());
    int* items[] = {&g_a, &g_b, &g_c};
    const unsigned capacities[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(UPNP_OK, array.Push(items[i]));
        EXPECT_EQ(capacities[i], array.GetCapacity());
    }
    EXPECT_EQ(UPNP_OK, array.Reserve(3)); // already enough: unchanged
    EXPECT_EQ(4u, array.GetCapacity());
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(items[i], array.Pop());
    }
    // Popping an empty array returns null and leaves the count at 0 instead of wrapping it.
    EXPECT_EQ(nullptr, array.Pop());
    EXPECT_EQ(0u, array.GetCount());
}

TEST(UpnpArrayTest, SetAtIndexZeroOfAnEmptyArray)
{
    UpnpArray array(1);
    ASSERT_EQ(UPNP_OK, array.Set(0, &g_a));
    ASSERT_EQ(UPNP_OK, array.Set(1, &g_b));
    EXPECT_EQ(2u, array.GetCapacity()); // twice 1
    EXPECT_EQ(&g_b, array.Get(1));
}

TEST(UpnpArrayTest, GrowthPastThirtyTwoBitsIsRefused)
{
    UpnpArray array(2);
    ASSERT_EQ(UPNP_OK, array.Push(&g_a));
    // Twice 2^31 is 2^32, which would wrap to 0 in 32 bits. The refusal must come before the count
    // or capacity changes.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, array.Set(1u << 31, &g_b));
    EXPECT_EQ(VASK_ERR_NO_MEMORY, array.Set(UINT32_MAX, &g_b));
    EXPECT_EQ(2u, array.GetCapacity());
    EXPECT_EQ(1u, array.GetCount());
    EXPECT_EQ(&g_a, array.Get(0));

    NearLimitArray full;
    full.Fake((1u << 31) + 1, (1u << 31) + 1); // a full array past half the range
    EXPECT_EQ(VASK_ERR_NO_MEMORY, full.Push(&g_a));
    EXPECT_EQ((1u << 31) + 1, full.GetCount());
    EXPECT_EQ((1u << 31) + 1, full.GetCapacity());
    // Puts back values that match the real storage before the destructor runs.
    full.Fake(0, 4);
}

TEST(UpnpArrayTest, MissingStorageAndFailedGrowth)
{
    // Makes the next allocation fail, once: the second array below is built without resetting the
    // hook.
    g_failAfter = 0;
    UpnpArray broken(4);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_FALSE(broken.IsMemoryAllocated());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, broken.Push(&g_a));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, broken.Set(0, &g_a));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, broken.Reserve(8));
    EXPECT_EQ(nullptr, broken.Get(0));
    EXPECT_EQ(nullptr, broken.Pop());

    UpnpArray array(1);
    ASSERT_EQ(UPNP_OK, array.Push(&g_a));
    g_failAfter = 0;
    // A failed growth keeps the old storage, so the first item is still readable.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, array.Push(&g_b));
    EXPECT_EQ(1u, array.GetCapacity());
    EXPECT_EQ(1u, array.GetCount());
    EXPECT_EQ(&g_a, array.Get(0));
}
