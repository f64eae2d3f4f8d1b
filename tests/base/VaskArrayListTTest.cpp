// VaskArrayListT and VaskArrayMapT: growth by one, indexed access, removal, iteration, map
// insertion order and put never overwriting, and element lifetimes through every operation.
#include "VaskArrayListT.h"
#include "VaskArrayMapT.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CountedElement.h"
#include "VaskString.h"

namespace
{

// Reads the list through its iterator, which the caller owns, and so checks the iterator together
// with the contents.
template <typename T> std::vector<T> Contents(VaskListT<T>& list)
{
    std::vector<T> out;
    std::unique_ptr<VaskIteratorT<T>> it(list.iterator());
    EXPECT_TRUE(it != nullptr);
    // The expectation above does not stop the test, so a null iterator has to be ruled out again
    // here.
    while (it && it->hasNext()) {
        out.push_back(it->next());
    }
    return out;
}

TEST(VaskArrayListTTest, CapacityGrowsByOne)
{
    // A requested capacity of 0 is raised to 1. The first add fits into that slot, and each of the
    // next three finds the list full and adds one more, which gives 1, 2, 3, 4.
    VaskArrayListT<int> list(0);
    EXPECT_EQ(1, list.capacity());
    const int expect[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(list.add(i * 10));
        EXPECT_EQ(expect[i], list.capacity()) << i;
    }
    EXPECT_EQ(4, list.size());
    // The argument is the total wanted and not an increment: 4 becomes 10, and asking for 5
    // afterwards changes nothing.
    EXPECT_TRUE(list.growCapacity(10));
    EXPECT_EQ(10, list.capacity());
    EXPECT_TRUE(list.growCapacity(5)); // already enough
    EXPECT_EQ(10, list.capacity());
    EXPECT_EQ((std::vector<int>{0, 10, 20, 30}), Contents(list));
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(10, list.capacity()); // clear keeps the capacity
}

TEST(VaskArrayListTTest, IndexedAccessAndRemoval)
{
    VaskArrayListT<int> list(4);
    for (int v : {5, 7, 5, 9}) {
        list.add(v);
    }
    // The last row has a valid index but a null output pointer, and that alone makes the call
    // fail.
    struct GetCase {
        int index;
        bool nullOut;
        bool ok;
        int value;
    };
    const GetCase cases[] = {{0, false, true, 5},
                             {3, false, true, 9},
                             {-1, false, false, 0},
                             {4, false, false, 0},
                             {1, true, false, 0}};
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.index);
        // The odd starting value shows that a failing get leaves the output untouched.
        int out = -42;
        EXPECT_EQ(c.ok, list.get(c.index, c.nullOut ? nullptr : &out));
        EXPECT_EQ(c.ok ? c.value : -42, out);
    }
    EXPECT_EQ(0, list.indexOf(5));
    EXPECT_EQ(-1, list.indexOf(6));
    EXPECT_TRUE(list.contains(9));
    EXPECT_TRUE(list.remove(5)); // the first of the two
    EXPECT_EQ((std::vector<int>{7, 5, 9}), Contents(list));
    EXPECT_FALSE(list.remove(6));
    EXPECT_FALSE(list.removeAt(3));
    EXPECT_FALSE(list.removeAt(-1));
    // Index 1 holds the second 5 by now, because removing the first one moved the later elements
    // down.
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_EQ((std::vector<int>{7, 9}), Contents(list));
    // This overload returns a reference into the list, so the assignment changes the stored
    // element.
    list.get(0) = 70;
    EXPECT_EQ(70, list.get(0));

    std::unique_ptr<VaskIteratorT<int>> it(list.iterator());
    // The iterator refuses removal by returning false, and the list keeps its size.
    EXPECT_FALSE(it->remove());
    EXPECT_EQ(2, list.size());
}

TEST(VaskArrayListTTest, AddingOwnElementWhileGrowing)
{
    VaskArrayListT<VaskString> list(1);
    list.add(VaskString("a value long enough to live on the heap"));
    // The argument refers to an element in the very storage that growth replaces. The copy has to
    // be made before that element is destroyed, or the new one would be built from a dead string.
    ASSERT_TRUE(list.add(list.get(0))); // the list is full: growth must not lose the source
    ASSERT_TRUE(list.add(list.get(1)));
    EXPECT_EQ(3, list.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ("a value long enough to live on the heap", list.get(i).CStr());
    }
}

TEST(VaskArrayListTTest, ElementLifetimes)
{
    // The registry is static and shared by the tests of the program, so each use starts by
    // clearing it.
    Counted::Reset();
    {
        VaskArrayListT<Counted> list(0);
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(list.add(Counted(i))); // grows five times
        }
        // The temporaries passed to add are gone at the end of their statements, so the six live
        // objects are the list's own.
        EXPECT_EQ(6u, Counted::Live().size());
        // From 0 to 5, removing the value 2 and then index 0 leaves 1, 3, 4, 5. Index 1 therefore
        // holds the 3 that is read below.
        EXPECT_TRUE(list.remove(Counted(2)));
        EXPECT_TRUE(list.removeAt(0));
        EXPECT_EQ(4u, Counted::Live().size());
        Counted out(-1);
        // The element is assigned to an object that already exists, so the live count rises only
        // by out itself, from 4 to 5.
        EXPECT_TRUE(list.get(1, &out));
        EXPECT_EQ(3, out.value);
        EXPECT_EQ(5u, Counted::Live().size());
        std::vector<int> values;
        for (int i = 0; i < list.size(); ++i) {
            values.push_back(list.get(i).value);
        }
        EXPECT_EQ((std::vector<int>{1, 3, 4, 5}), values);
        list.clear();
        EXPECT_EQ(1u, Counted::Live().size()); // only out
        list.add(Counted(7));
        list.add(Counted(8));
    } // the destructor destroys the last two
    EXPECT_TRUE(Counted::Live().empty());
    EXPECT_EQ(0, Counted::Errors());
}

TEST(VaskArrayMapTTest, PutKeepsTheFirstValue)
{
    VaskArrayMapT<VaskString, int> map(0);
    EXPECT_TRUE(map.put("b", 2));
    EXPECT_TRUE(map.put("a", 1));
    EXPECT_TRUE(map.put("c", 3));
    // The key is present, so put returns false and the old value stays; 100 must not turn up in
    // containsValue later either.
    EXPECT_FALSE(map.put("a", 100));
    EXPECT_EQ(3, map.size());
    EXPECT_EQ(1, map.get("a"));

    const int* value = nullptr;
    EXPECT_TRUE(map.get("c", value));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(3, *value);
    const int sentinel = 0;
    // A failed lookup must leave the caller's pointer as it was, which a pointer to a known object
    // can show and a null could not.
    value = &sentinel;
    EXPECT_FALSE(map.get("z", value));
    EXPECT_EQ(&sentinel, value);

    EXPECT_TRUE(map.containsKey("b"));
    EXPECT_FALSE(map.containsKey(VaskString(VaskString::NONE)));
    EXPECT_TRUE(map.containsValue(3));
    EXPECT_FALSE(map.containsValue(100));

    VaskArrayListT<VaskString> keys(1);
    VaskArrayListT<int> values(1);
    EXPECT_TRUE(map.getKeys(keys));
    EXPECT_TRUE(map.getValues(values));
    ASSERT_EQ(3, keys.size());
    EXPECT_STREQ("b", keys.get(0).CStr()); // insertion order
    EXPECT_STREQ("a", keys.get(1).CStr());
    EXPECT_STREQ("c", keys.get(2).CStr());
    EXPECT_EQ((std::vector<int>{2, 1, 3}), Contents(values));

    // The second call finds no such key and reports false. The keys that remain keep their order.
    EXPECT_TRUE(map.remove("a"));
    EXPECT_FALSE(map.remove("a"));
    VaskArrayListT<VaskString> after(1);
    map.getKeys(after);
    ASSERT_EQ(2, after.size());
    EXPECT_STREQ("b", after.get(0).CStr());
    EXPECT_STREQ("c", after.get(1).CStr());
    EXPECT_TRUE(map.put("a", 10)); // back at the end
    EXPECT_EQ(10, map.get("a"));
    map.clear();
    EXPECT_EQ(0, map.size());
    VaskArrayListT<VaskString> none(1);
    // Copying the keys of an empty map counts as success, with nothing added.
    EXPECT_TRUE(map.getKeys(none));
    EXPECT_EQ(0, none.size());
}

// A collection that refuses one value.
class Refusing : public VaskArrayListT<int>
{
  public:
    // Refuses 2 and passes other values on to the list.
    bool add(const int& x) override { return x != 2 && VaskArrayListT<int>::add(x); }
};

TEST(VaskArrayMapTTest, GetValuesReportsARefusedAdd)
{
    VaskArrayMapT<int, int> map(3);
    map.put(1, 1);
    map.put(2, 2);
    map.put(3, 3);
    Refusing out;
    // The refusal makes the result false but does not end the copying: 3 comes after the refused 2
    // and still arrives.
    EXPECT_FALSE(map.getValues(out));
    EXPECT_EQ((std::vector<int>{1, 3}), Contents(out));
}

TEST(VaskArrayMapTTest, ElementLifetimes)
{
    Counted::Reset();
    {
        VaskArrayMapT<int, Counted> map(1);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(map.put(i, Counted(i * 10)));
        }
        // The refused value is a temporary that dies with the statement. If the map had kept a
        // copy, the count of 4 after the removal below would be too high.
        EXPECT_FALSE(map.put(3, Counted(99)));
        EXPECT_EQ(30, map.get(3).value);
        EXPECT_TRUE(map.remove(1));
        EXPECT_EQ(4u, Counted::Live().size());
        map.clear();
        EXPECT_TRUE(Counted::Live().empty());
        // One entry is added after the clear so that the map's destructor has something to
        // destroy.
        map.put(1, Counted(1));
    }
    EXPECT_TRUE(Counted::Live().empty());
    EXPECT_EQ(0, Counted::Errors());
}

} // namespace
