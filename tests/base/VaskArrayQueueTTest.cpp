// VaskArrayQueueT and VaskPriorityQueueT: the ring's wrap, growth by one slot laid out from
// slot 0, iteration in poll order, removal of every equal element over many layouts,
// stability among equals in both scan directions, and element lifetimes.
#include "VaskArrayQueueT.h"
#include "VaskPriorityQueueT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "CountedElement.h"
#include "VaskString.h"

namespace
{

// Sees the ring's fields, and can lay out elements at a chosen head for the removal table.
template <typename T, typename Base = VaskArrayQueueT<T>> class Probe : public Base
{
  public:
    using Base::Base;
    // The explicit this is needed because the fields belong to a base that depends on a template
    // parameter, where a plain name would not be found.
    int Head() const { return this->m_head; }
    int Tail() const { return this->m_tail; }
    int Last() const { return this->m_last; }
    const T& Slot(int s) const { return this->m_storage[s]; }

    // The queue must be empty; the values go into consecutive slots from head, wrapping.
    void Arrange(int head, const std::vector<T>& values)
    {
        // Equal head and tail mean an empty ring. Elements still in the queue would be lost here
        // without being destroyed, which is why it must be empty.
        this->m_head = this->m_tail = head;
        for (const T& v : values) {
            ::new (static_cast<void*>(this->m_storage + this->m_tail)) T(v);
            // After the last slot the tail goes back to 0. With slots 0 to 7 and head 6, four
            // values land in 6, 7, 0, 1 and the tail ends at 2. More values than the capacity
            // would let the tail reach the head again, and the ring would look empty.
            this->m_tail = this->m_tail == this->m_last ? 0 : this->m_tail + 1;
        }
    }
};

// Walks the queue without changing it, so it can be followed by Drained on the same queue.
template <typename T> std::vector<T> Iterated(VaskQueueT<T>& queue)
{
    std::vector<T> out;
    std::unique_ptr<VaskIteratorT<T>> it(queue.iterator());
    EXPECT_TRUE(it != nullptr);
    while (it && it->hasNext()) {
        out.push_back(it->next());
    }
    return out;
}

// Empties the queue by polling, so it has to be the last look at the contents. T needs a default
// constructor here.
template <typename T> std::vector<T> Drained(VaskQueueT<T>& queue)
{
    std::vector<T> out;
    T value{};
    while (queue.poll(&value)) {
        out.push_back(value);
    }
    return out;
}

TEST(VaskArrayQueueTTest, FifoBasics)
{
    VaskArrayQueueT<int> queue(0); // below 1 counts as 1: two slots
    EXPECT_EQ(1, queue.capacity());
    EXPECT_TRUE(queue.isEmpty());
    int value = -1;
    EXPECT_FALSE(queue.poll(&value));
    EXPECT_FALSE(queue.peek(&value));
    // Neither of the failed calls wrote to the output.
    EXPECT_EQ(-1, value);
    for (int v : {1, 2, 3}) {
        EXPECT_TRUE(queue.add(v));
    }
    EXPECT_EQ(3, queue.size());
    EXPECT_TRUE(queue.peek(&value));
    EXPECT_EQ(1, value);
    // With a null output, peek just reports whether there is a head, while poll below also removes
    // it.
    EXPECT_TRUE(queue.peek(nullptr));
    EXPECT_TRUE(queue.contains(3));
    EXPECT_FALSE(queue.contains(4));
    EXPECT_TRUE(queue.poll(nullptr)); // drops the head
    EXPECT_EQ((std::vector<int>{2, 3}), Drained(queue));
    queue.offer(4);
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(0, queue.size());
    // The cleared queue must be usable again, and nothing of the old contents may come back.
    queue.offer(5);
    EXPECT_EQ((std::vector<int>{5}), Drained(queue));
}

TEST(VaskArrayQueueTTest, FullQueueGrowsByOneFromSlotZero)
{
    Probe<int> queue(2);
    queue.offer(1);
    queue.offer(2);
    EXPECT_EQ(2, queue.capacity());
    // One slot always stays free, because otherwise a full ring would have equal head and tail
    // just like an empty one. Capacity 2 thus means three slots, and the third element makes the
    // queue grow.
    queue.offer(3);
    EXPECT_EQ(3, queue.capacity());
    EXPECT_EQ(0, queue.Head());
    // The tail is the slot after the last element: 1, 2, 3 lie in slots 0 to 2, and slot 3 is the
    // free one.
    EXPECT_EQ(3, queue.Tail());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(s + 1, queue.Slot(s));
    }
    queue.offer(4); // full again: one more slot
    EXPECT_EQ(4, queue.capacity());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Drained(queue));
}

TEST(VaskArrayQueueTTest, WrappedQueueIteratesInPollOrderAndGrowsInOrder)
{
    Probe<int> queue(4); // slots 0..4
    for (int v : {1, 2, 3, 4}) {
        queue.offer(v);
    }
    // Four polls bring the head to slot 4, where the tail already stands. The queue is empty but
    // does not return to slot 0, which is what makes the next elements wrap.
    for (int i = 0; i < 4; ++i) {
        queue.poll(nullptr);
    }
    EXPECT_EQ(4, queue.Head()); // the head is in the last slot
    // 5 goes into slot 4, 6 into slot 0 and 7 into slot 1, which leaves the tail at 2.
    queue.offer(5);
    queue.offer(6);
    queue.offer(7);
    EXPECT_EQ(4, queue.Head());
    EXPECT_EQ(2, queue.Tail()); // wrapped
    EXPECT_EQ(5, queue.Slot(4));
    EXPECT_EQ(6, queue.Slot(0));
    EXPECT_EQ((std::vector<int>{5, 6, 7}), Iterated(queue));

    // 8 takes slot 2 and the tail moves to 3, right before the head at 4. That slot is the one
    // kept free, so the next offer has to grow the ring.
    queue.offer(8); // now full
    EXPECT_EQ(4, queue.capacity());
    queue.offer(9); // grows: laid out again from slot 0
    EXPECT_EQ(5, queue.capacity());
    EXPECT_EQ(0, queue.Head());
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(5 + s, queue.Slot(s));
    }
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8, 9}), Iterated(queue));
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8, 9}), Drained(queue));
}

TEST(VaskArrayQueueTTest, RemoveEveryEqualElement)
{
    const int X = 0;
    // The rows name the place of X in the ring, since removal has to close a gap in the flat
    // layout and on either side of the wrap.
    struct Case {
        const char* name;
        int head;
        std::vector<int> values;
        bool removed;
        std::vector<int> remaining;
        // The positions show which end was moved, and it is the shorter side. For {1, 2, X, 3}
        // from slot 0, one element follows X, so 3 moves down and the tail goes from 4 to 3. For
        // {1, X, 2, 3}, one element precedes X, so 1 moves up and the head goes from 0 to 1. A
        // value of -1 means that the position is not checked.
        int headAfter;
        int tailAfter;
    };
    // Capacity 7: slots 0..7.
    const Case cases[] = {
        {"flat, near the head", 1, {X, 1, 2, 3, 4}, true, {1, 2, 3, 4}, 2, 6},
        {"flat, near the tail", 1, {1, 2, 3, 4, X}, true, {1, 2, 3, 4}, 1, 5},
        {"flat, three times", 0, {X, 1, X, 2, X}, true, {1, 2}, 2, 4},
        {"flat, middle, more before", 0, {1, 2, X, 3}, true, {1, 2, 3}, 0, 3},
        {"flat, middle, more after", 0, {1, X, 2, 3}, true, {1, 2, 3}, 1, 4},
        {"wrapped, lower segment", 6, {1, 2, X, 3}, true, {1, 2, 3}, 6, 1},
        {"wrapped, upper segment", 6, {1, X, 2, 3}, true, {1, 2, 3}, 7, 2},
        {"wrapped, only upper element", 7, {X, 1, 2}, true, {1, 2}, 0, 2},
        {"wrapped, tail back to 0", 6, {1, 2, X}, true, {1, 2}, 6, 0},
        {"wrapped, both sides", 6, {X, 1, X, 2, X}, true, {1, 2}, 7, 1},
        {"wrapped, all equal", 5, {X, X, X, X}, true, {}, -1, -1},
        {"no match", 6, {1, 2, 3}, false, {1, 2, 3}, 6, 1},
        {"empty", 3, {}, false, {}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe<int> queue(7);
        queue.Arrange(c.head, c.values);
        // Checks the layout made by Arrange first, since a wrong start would make the results
        // below meaningless.
        ASSERT_EQ(static_cast<int>(c.values.size()), queue.size());
        EXPECT_EQ(c.removed, queue.remove(X));
        EXPECT_EQ(static_cast<int>(c.remaining.size()), queue.size());
        EXPECT_FALSE(queue.contains(X));
        if (c.headAfter >= 0) {
            EXPECT_EQ(c.headAfter, queue.Head());
            EXPECT_EQ(c.tailAfter, queue.Tail());
        } else {
            EXPECT_TRUE(queue.isEmpty());
        }
        // The iteration has to come before the draining, which leaves the queue empty.
        EXPECT_EQ(c.remaining, Iterated(queue));
        EXPECT_EQ(c.remaining, Drained(queue));
    }
}

// Inserting into the middle, in both halves of a wrapped or flat ring, against a sorted model.
struct ByKey : VaskComparatorT<std::pair<int, int>> {
    // Only the first number takes part in the order; the second marks the insertion, so that the
    // order among equal keys can be seen. The keys in these tests are small, so the difference
    // cannot overflow.
    int Compare(const std::pair<int, int>& a, const std::pair<int, int>& b) override
    {
        return a.first - b.first;
    }
};

TEST(VaskPriorityQueueTTest, EqualsKeepInsertionOrderInBothDirections)
{
    for (bool fromHead : {true, false}) {
        SCOPED_TRACE(fromHead ? "from head" : "from tail");
        ByKey byKey;
        // The last argument chooses the end from which the insert position is searched. The result
        // must be the same for both, although equal elements are met in opposite order.
        VaskPriorityQueueT<std::pair<int, int>> queue(2, &byKey, fromHead);
        const std::pair<int, int> in[] = {{5, 1}, {5, 2}, {3, 3}, {5, 4}, {7, 5}, {3, 6}, {5, 7}};
        for (const auto& p : in) {
            ASSERT_TRUE(queue.offer(p));
        }
        std::vector<std::pair<int, int>> expect(std::begin(in), std::end(in));
        // A stable sort keeps equal keys in input order, which is the rule under test. The result
        // is (3,3) (3,6) (5,1) (5,2) (5,4) (5,7) (7,5).
        std::stable_sort(
            expect.begin(), expect.end(),
            [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        EXPECT_EQ(expect, Iterated(queue));
        EXPECT_EQ(expect, Drained(queue));
    }
}

TEST(VaskPriorityQueueTTest, RandomOperationsMatchAStableModel)
{
    for (bool fromHead : {true, false}) {
        SCOPED_TRACE(fromHead ? "from head" : "from tail");
        ByKey byKey;
        VaskPriorityQueueT<std::pair<int, int>> queue(3, &byKey, fromHead);
        std::vector<std::pair<int, int>> model;
        // The fixed seed gives both directions the same operations and makes a failure repeatable.
        std::mt19937 random(12345);
        for (int step = 0; step < 3000; ++step) {
            int op = static_cast<int>(random() % 10);
            // Six of ten draws insert, so the queue tends to grow over the run while polls keep
            // moving the head. With an empty model there is nothing to poll, so an insert is
            // forced.
            if (op < 6 || model.empty()) {
                // Eight different keys make ties frequent, and the step number makes each pair
                // unique.
                std::pair<int, int> p(static_cast<int>(random() % 8), step);
                ASSERT_TRUE(queue.offer(p));
                // upper_bound gives the place after the last equal key, so a new element goes
                // behind its equals, as in the queue.
                auto at = std::upper_bound(model.begin(), model.end(), p,
                                           [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                                               return a.first < b.first;
                                           });
                model.insert(at, p);
            } else {
                std::pair<int, int> got;
                ASSERT_TRUE(queue.poll(&got));
                EXPECT_EQ(model.front(), got);
                model.erase(model.begin());
            }
            ASSERT_EQ(static_cast<int>(model.size()), queue.size());
            // Comparing the contents walks the whole queue, so it is done on every 97th step,
            // while the size is checked on each.
            if (step % 97 == 0) {
                ASSERT_EQ(model, Iterated(queue)) << "step " << step;
            }
        }
        EXPECT_EQ(model, Drained(queue));
    }
}

TEST(VaskPriorityQueueTTest, GrowthOpensTheGapInOrder)
{
    struct IntOrder : VaskComparatorT<int> {
        int Compare(const int& a, const int& b) override { return a - b; }
    } order;
    for (bool fromHead : {true, false}) {
        Probe<int, VaskPriorityQueueT<int>> queue(2, &order, fromHead);
        queue.offer(1);
        queue.offer(3);
        // 1 and 3 fill the capacity of 2. Growth has to copy 1 into slot 0 and 3 into slot 2,
        // leaving slot 1 for the new element, whichever direction the search took.
        queue.offer(2); // full: grows with the gap in the middle
        EXPECT_EQ(3, queue.capacity());
        EXPECT_EQ(0, queue.Head());
        EXPECT_EQ(1, queue.Slot(0));
        EXPECT_EQ(2, queue.Slot(1));
        EXPECT_EQ(3, queue.Slot(2));
        // The ring is full once more, and this time the new element belongs before all the others.
        queue.offer(0);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Drained(queue));
    }
}

// A derived queue that refuses an element through a negative position.
class Refusing : public VaskArrayQueueT<int>
{
  public:
    // offer asks this method where an element goes, and a negative answer makes it return false
    // without storing anything.
    int getPosition(const int& x) override { return x < 0 ? -1 : VaskArrayQueueT<int>::getPosition(x); }
};

TEST(VaskArrayQueueTTest, NegativePositionRefuses)
{
    Refusing queue;
    EXPECT_FALSE(queue.offer(-5));
    EXPECT_TRUE(queue.offer(5));
    EXPECT_EQ(1, queue.size());
}

TEST(VaskArrayQueueTTest, ElementLifetimes)
{
    Counted::Reset();
    {
        VaskArrayQueueT<Counted> queue(2);
        for (int i = 0; i < 5; ++i) {
            // The queue now holds 0, 1, 2, 0, 1.
            ASSERT_TRUE(queue.offer(Counted(i % 3))); // grows three times
        }
        EXPECT_EQ(5u, Counted::Live().size());
        Counted out(-1);
        EXPECT_TRUE(queue.poll(&out)); // the polled element is destroyed in the queue
        EXPECT_EQ(0, out.value);
        EXPECT_TRUE(queue.poll(nullptr));
        // The 0 was assigned to out and the 1 was dropped, so 2, 0, 1 are still queued.
        EXPECT_EQ(4u, Counted::Live().size()); // three queued and out
        EXPECT_TRUE(queue.peek(&out));
        EXPECT_EQ(2, out.value);
        // With this the queue is 2, 0, 1, 2, so the removal below has to take an element from each
        // end.
        queue.offer(Counted(2));
        EXPECT_TRUE(queue.remove(Counted(2))); // two of them
        EXPECT_EQ(3u, Counted::Live().size()); // 0, 1 and out
        queue.clear();
        EXPECT_EQ(1u, Counted::Live().size());
        // Two elements stay behind for the queue's destructor to destroy.
        queue.offer(Counted(8));
        queue.offer(Counted(9));
    }
    EXPECT_TRUE(Counted::Live().empty());
    EXPECT_EQ(0, Counted::Errors());

    struct ByValue : VaskComparatorT<Counted> {
        int Compare(const Counted& a, const Counted& b) override { return a.value - b.value; }
    } byValue;
    {
        // Here the search runs from the tail, and a capacity of 1 makes the inserts grow the ring,
        // so elements are relocated around the gap.
        VaskPriorityQueueT<Counted> queue(1, &byValue, false);
        for (int v : {4, 1, 3, 1, 2}) {
            queue.offer(Counted(v));
        }
        // The order is 1, 1, 2, 3, 4 before this call. Both ones go, which makes 2 the head.
        EXPECT_TRUE(queue.remove(Counted(1)));
        Counted head(0);
        queue.poll(&head);
        EXPECT_EQ(2, head.value);
    }
    EXPECT_TRUE(Counted::Live().empty());
    // The error count was not reset after the first block, so it covers both queues.
    EXPECT_EQ(0, Counted::Errors());
}

TEST(VaskArrayQueueTTest, StringElementsSurviveRelocation)
{
    // From a capacity of 1 the four offers grow the ring three times. Strings that own memory
    // would show a relocation that released or shared it wrongly.
    VaskArrayQueueT<VaskString> queue(1);
    const char* texts[] = {"first heap-sized text value", "b", "third heap-sized text value", "d"};
    for (const char* t : texts) {
        queue.offer(VaskString(t));
    }
    queue.poll(nullptr);
    // One slot was freed by the poll, so this fits without growth: "e" takes slot 4, the last one,
    // and the tail wraps to 0. The removal then works on a ring whose tail lies before its head.
    queue.offer(VaskString("e"));
    EXPECT_TRUE(queue.remove(VaskString("b")));
    // The vector holds copies, so the checks below do not depend on the queue's storage.
    std::vector<VaskString> out = Iterated(queue);
    ASSERT_EQ(3u, out.size());
    EXPECT_STREQ("third heap-sized text value", out[0].CStr());
    EXPECT_STREQ("d", out[1].CStr());
    EXPECT_STREQ("e", out[2].CStr());
}

} // namespace
