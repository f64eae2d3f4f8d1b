// VaskArray of untyped pointers: initial storage, Set filling with null, doubling Push,
// exact Reserve, and indexes whose growth would pass the 32-bit limit.
#include "VaskArray.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include "VaskStatus.h"

namespace
{

// Exercises an untyped pointer array through its public calls and, by way of one small subclass,
// its protected size field. Each test builds its own array, changes it with Set, Push, Pop or
// Reserve, and then reads size, capacity and slots back. The stored pointers are small integers
// cast to void*; they are compared but never dereferenced, so no test has a target to own or free.
void* P(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

TEST(VaskArrayTest, ZeroCapacityAllocatesOneSlot)
{
    VaskArray array(0);
    ASSERT_TRUE(array.IsMemoryAllocated());
    EXPECT_TRUE(array.IsValid());
    EXPECT_EQ(1u, array.GetCapacity());
    EXPECT_EQ(0u, array.GetSize());
    EXPECT_EQ(nullptr, array.Get(0));
    EXPECT_EQ(nullptr, array.Pop());
}

TEST(VaskArrayTest, SetBeyondSizeFillsWithNull)
{
    VaskArray array(0);
    EXPECT_EQ(VASK_OK, array.Set(5, P(55)));
    EXPECT_EQ(6u, array.GetSize());
    EXPECT_EQ(10u, array.GetCapacity()); // twice the index
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(nullptr, array.Get(i)) << i;
    }
    EXPECT_EQ(P(55), array.Get(5));
    EXPECT_EQ(nullptr, array.Get(6));

    EXPECT_EQ(VASK_OK, array.Set(2, P(22))); // within the size: only that slot
    EXPECT_EQ(6u, array.GetSize());
    EXPECT_EQ(P(22), array.Get(2));
    EXPECT_EQ(VASK_OK, array.Set(7, P(77))); // within the capacity: no growth
    EXPECT_EQ(10u, array.GetCapacity());
    EXPECT_EQ(8u, array.GetSize());
    EXPECT_EQ(nullptr, array.Get(6));
}

TEST(VaskArrayTest, PushDoublesAndPopReturnsLast)
{
    VaskArray array(1);
    // Capacity after each push, starting from one slot. The second, third and fifth pushes find
    // the array full and double it: 1 to 2, 2 to 4, then 4 to 8.
    const unsigned expectCapacity[] = {1, 2, 4, 4, 8};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(VASK_OK, array.Push(P(i + 1)));
        EXPECT_EQ(expectCapacity[i], array.GetCapacity()) << i;
    }
    EXPECT_EQ(5u, array.GetSize());
    for (unsigned i = 5; i > 0; --i) {
        EXPECT_EQ(P(i), array.Pop());
    }
    EXPECT_EQ(nullptr, array.Pop());
}

TEST(VaskArrayTest, ReserveIsExactAndNeverShrinks)
{
    VaskArray array(2);
    array.Push(P(1));
    array.Push(P(2));
    // Doubling from 2 would pass through 4 and 8, so a capacity of 7 shows that Reserve takes the
    // requested number as it is.
    EXPECT_EQ(VASK_OK, array.Reserve(7));
    EXPECT_EQ(7u, array.GetCapacity());
    EXPECT_EQ(VASK_OK, array.Reserve(3));
    EXPECT_EQ(7u, array.GetCapacity());
    EXPECT_EQ(P(1), array.Get(0));
    EXPECT_EQ(P(2), array.Get(1));
}

TEST(VaskArrayTest, GrowthPastTheLimitIsRefused)
{
    // 0x80000000 is the first index whose double no longer fits in 32 bits: it wraps to 0, and
    // 0x80000001 wraps to 2. For 0xffffffff even index + 1 wraps to 0. Each must be refused before
    // size, capacity or slots change.
    const unsigned indexes[] = {0x80000000u, 0x80000001u, 0xfffffffeu, 0xffffffffu};
    for (unsigned i : indexes) {
        SCOPED_TRACE(i);
        VaskArray array(4);
        array.Push(P(1));
        EXPECT_EQ(VASK_ERR_NO_MEMORY, array.Set(i, P(9)));
        EXPECT_EQ(1u, array.GetSize());
        EXPECT_EQ(4u, array.GetCapacity());
        EXPECT_EQ(P(1), array.Get(0));
        EXPECT_EQ(nullptr, array.Get(i));
    }
}

// Derived arrays (argument lists, tables) reach the storage through the protected fields.
class Table : public VaskArray
{
  public:
    Table() : VaskArray(10) {}
    uint32_t Used() const { return m_size; }
};

TEST(VaskArrayTest, DerivedClassSeesTheFields)
{
    Table table;
    table.Push(P(3));
    EXPECT_EQ(1u, table.Used());
    EXPECT_EQ(10u, table.GetCapacity());
}

} // namespace
