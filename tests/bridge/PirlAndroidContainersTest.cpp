// The stand-ins for Android's String8, Vector and KeyedVector: the operations the natives
// rely on, including the key order that the last-error store's eviction depends on.
#include <gtest/gtest.h>

#include "PirlAndroidContainers.h"
#include "PirlString8.h"

using android::KeyedVector;
using android::String8;

TEST(PirlString8Test, NeverNullAndAppends)
{
    // The cast names the const char* constructor. A null text has to read as "", so string() can
    // be passed on without a check.
    String8 empty(static_cast<const char*>(nullptr));
    EXPECT_STREQ(empty.string(), "");
    EXPECT_TRUE(empty.isEmpty());
    String8 text("ab");
    String8 shared(text);
    EXPECT_EQ(text.append("cd"), android::NO_ERROR);
    EXPECT_STREQ(text.string(), "abcd");
    EXPECT_STREQ(shared.string(), "ab"); // a copy does not change with the original
    EXPECT_EQ(text.appendFormat("-%d-%s", 42, "x"), android::NO_ERROR);
    EXPECT_STREQ(text.string(), "abcd-42-x");
    EXPECT_EQ(text.length(), 9u);
    EXPECT_EQ(text.find("cd"), 2);
    // Positions count from 0 in "abcd-42-x": "cd" starts at 2, so a search from 3 misses it. A
    // start at 9, the text's length, must give -1.
    EXPECT_EQ(text.find("cd", 3), -1);
    EXPECT_EQ(text.find("x", 9), -1);
    EXPECT_TRUE(String8("a") < String8("b"));
    EXPECT_TRUE(String8("a") == String8("a"));
    text.setTo(nullptr);
    EXPECT_STREQ(text.string(), "");
}

TEST(PirlKeyedVectorTest, SortedByKeyWithOneValuePerKey)
{
    KeyedVector<uint64_t, int> map;
    for (uint64_t key : {30u, 10u, 20u}) {
        EXPECT_GE(map.add(key, static_cast<int>(key)), 0);
    }
    // Keys 10, 20, 30 hold indexes 0 to 2 whatever order they came in, so replacing the value of
    // 20 returns 1 and the size stays 3.
    EXPECT_EQ(map.add(20, 21), 1); // replaces
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.keyAt(0), 10u);
    EXPECT_EQ(map.keyAt(2), 30u);
    EXPECT_EQ(map.valueAt(map.indexOfKey(20)), 21);
    EXPECT_EQ(map.indexOfKey(25), android::NAME_NOT_FOUND);
    EXPECT_EQ(map.removeItem(25), android::NAME_NOT_FOUND);
    // With three entries, index 3 is the first bad one. Removing index 0 shifts 20 and 30 down,
    // which is why key 30 then goes from index 1.
    EXPECT_EQ(map.removeItemsAt(3), android::BAD_INDEX);
    EXPECT_EQ(map.removeItemsAt(0), 0);
    EXPECT_EQ(map.keyAt(0), 20u);
    EXPECT_EQ(map.removeItem(30), 1);
    EXPECT_EQ(map.size(), 1u);

    android::Vector<int> vector;
    EXPECT_EQ(vector.add(5), 0);
    EXPECT_EQ(vector.add(6), 1);
    EXPECT_EQ(vector.removeAt(2), android::BAD_INDEX);
    EXPECT_EQ(vector.removeAt(0), 0);
    EXPECT_EQ(vector[0], 6);
}
