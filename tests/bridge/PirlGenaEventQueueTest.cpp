// The GENA event queue and the pumps' wake-up: deep copies, order, the bound, the queue
// pointer replaced while listeners enqueue, and every waiter released by a stop.
#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlBridge.h"
#include "PirlCP.h"
#include "PirlGenaEventQueue.h"
#include "PirlPumpSignal.h"

namespace
{

// An event whose texts live in the object.
struct OwnedEvent {
    explicit OwnedEvent(int count, uint32_t seq)
    {
        for (int i = 0; i < count; ++i) {
            names.push_back("Var" + std::to_string(i));
            values.push_back("value " + std::to_string(i) + " \xF0\x9F\x8E\xB5");
        }
        // The pointers are taken in a second loop, once both vectors are full. Growing a vector
        // moves its strings, and a short string keeps its characters inside the object, so
        // pointers taken earlier could dangle. Copying an OwnedEvent would likewise leave the copy
        // pointing into the first one.
        for (int i = 0; i < count; ++i) {
            args.push_back({&names[i][0], &values[i][0]});
        }
        // An event without variables carries a null array, and its copy must do the same.
        event.variables = count > 0 ? args.data() : nullptr;
        event.count = static_cast<uint32_t>(count);
        event.seq = seq;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::vector<UpnpArgument> args;
    UpnpGenaEvent event{};
};

TEST(PirlGenaEventQueueTest, CopiesAreDeepAndKeepTheEventsValues)
{
    struct Case {
        int count;
        uint32_t seq;
    };
    const Case cases[] = {{0, 0}, {1, 7}, {32, 4294967295u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The copy comes from duplicateUpnpGenaEvent, so deleteUpnpGenaEvent has to free it. It is
        // declared outside the inner block to outlive the source.
        std::unique_ptr<UpnpGenaEvent, void (*)(UpnpGenaEvent*)> copy(nullptr, deleteUpnpGenaEvent);
        {
            OwnedEvent source(c.count, c.seq);
            copy.reset(duplicateUpnpGenaEvent(source.event));
            ASSERT_NE(copy, nullptr);
            for (int i = 0; i < c.count; ++i) {
                // Comparing addresses catches a shared text even when freed memory still happens
                // to hold the old characters.
                EXPECT_NE(copy->variables[i].name, source.args[i].name);
            }
        } // the source's texts are gone; the copy must not point into them
        EXPECT_EQ(copy->count, static_cast<uint32_t>(c.count));
        EXPECT_EQ(copy->seq, c.seq);
        EXPECT_EQ(copy->variables == nullptr, c.count == 0);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_STREQ(copy->variables[i].name, ("Var" + std::to_string(i)).c_str());
            EXPECT_STREQ(copy->variables[i].value,
                         ("value " + std::to_string(i) + " \xF0\x9F\x8E\xB5").c_str());
        }
    }
}

TEST(PirlGenaEventQueueTest, OldestFirstGrowingPastItsSlotsAndBounded)
{
    PirlGenaEventQueue queue(0); // one slot to begin with
    EXPECT_EQ(queue.GetQueue(), nullptr);
    for (int i = 0; i < 100; ++i) {
        OwnedEvent e(i % 3, static_cast<uint32_t>(i));
        // The UDN is a temporary that dies with this statement, so the queue must keep its own
        // copy. The events carry 0, 1 or 2 variables in turn.
        ASSERT_EQ(queue.EnqueueGenaEvent(("uuid:" + std::to_string(i)).c_str(), e.event), 0);
    }
    for (int i = 0; i < 100; ++i) {
        // GetQueue hands the oldest event over to the caller, who frees it; null means the queue
        // is empty.
        std::unique_ptr<PirlGenaEvent> event(queue.GetQueue());
        ASSERT_NE(event, nullptr);
        EXPECT_STREQ(event->GetUDN(), ("uuid:" + std::to_string(i)).c_str());
        EXPECT_EQ(event->GetEvent().seq, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(queue.GetQueue(), nullptr);

    OwnedEvent e(1, 1);
    // The queue was drained above, so exactly m_MAX_EVENTS fit. The next one is refused with -1
    // and the size stays at the bound: nothing older is dropped to make room.
    for (int i = 0; i < PirlGenaEventQueue::m_MAX_EVENTS; ++i) {
        ASSERT_EQ(queue.EnqueueGenaEvent("uuid:flood", e.event), 0);
    }
    EXPECT_EQ(queue.EnqueueGenaEvent("uuid:flood", e.event), -1);
    EXPECT_EQ(queue.Size(), PirlGenaEventQueue::m_MAX_EVENTS);
    // The destructor frees what nobody took (the leak checker sees the rest).
}

// Listener threads enqueue through the bridge's pointer while pumps take and a start or stop
// replaces the queue: no event is touched after its queue went.
TEST(PirlGenaEventQueueTest, ListenersPumpsAndQueueReplacementRace)
{
    PirlGenaEventListener listener;
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < 3; ++p) {
        threads.emplace_back([&] {
            OwnedEvent e(4, 1);
            while (!done.load()) {
                // The queue may be absent or full at this moment, so no outcome is checked here.
                listener.EventOccured("uuid:race", e.event);
            }
        });
    }
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&] {
            PirlBridgeState& bridge = PirlBridge();
            while (!done.load()) {
                std::unique_ptr<PirlGenaEvent> event;
                {
                    // The lock covers both the null check and the take, so the queue cannot be
                    // replaced between them. The event belongs to the pump afterwards and is read
                    // without the lock.
                    VaskMutexGuard guard(bridge.genaQueueMutex);
                    if (bridge.genaQueue != nullptr) {
                        event.reset(bridge.genaQueue->GetQueue());
                    }
                }
                if (event) {
                    EXPECT_EQ(event->GetEvent().count, 4u);
                    taken.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // Rounds 0 and 1 of each three install a queue and round 2 leaves none, so the threads
        // meet both cases.
        PirlBridgeReplaceGenaQueue(64, i % 3 != 2);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    // Runs after the joins and leaves the shared bridge state without a queue.
    PirlBridgeReplaceGenaQueue(0, false);
    // Without this the test could pass though no event ever got through.
    EXPECT_GT(taken.load(), 0);
}

bool g_live = true;
bool Live()
{
    return g_live;
}

TEST(PirlPumpSignalTest, PostsAreTakenOnceAndWakeAllReleasesEveryWaiter)
{
    PirlPumpSignal signal;
    signal.Post();
    signal.Post();
    // Posts are counted, not merged: two posts let two waits return true, and nothing is pending
    // after them.
    EXPECT_TRUE(signal.Wait(nullptr));
    EXPECT_TRUE(signal.Wait(nullptr));
    EXPECT_EQ(signal.Pending(), 0);

    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i) {
        waiters.emplace_back([&] {
            // False means the wait ended without taking a post. With a null predicate and no post,
            // only WakeAll can end it.
            EXPECT_FALSE(signal.Wait(nullptr));
            returned.fetch_add(1);
        });
    }
    // The pause gives the waiters time to block, so the wake finds them waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(returned.load(), 0);
    signal.WakeAll();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(returned.load(), 6);

    signal.Post();
    signal.Reset(); // a new start forgets stale posts
    g_live = false;
    EXPECT_FALSE(signal.Wait(Live)); // a stopped bridge: at once
    g_live = true;
}

// The stop clears the predicate, then wakes: whichever way the two race, no waiter stays.
TEST(PirlPumpSignalTest, StopRacingWaitersNeverLeavesOneBlocked)
{
    // Static, so the lambda below can read it without a capture.
    static std::atomic<bool> running;
    for (int round = 0; round < 200; ++round) {
        PirlPumpSignal signal;
        running.store(true);
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&] {
                // Each true is a post taken, so a waiter may take several before the first false
                // ends its loop.
                while (signal.Wait([] { return running.load(); })) {
                }
            });
        }
        // Posts run from 0 to 4 for four waiters, which varies how many are busy when the stop
        // comes.
        for (int i = 0; i < round % 5; ++i) {
            signal.Post();
        }
        // The order matters: with the wake first, a waiter checking the predicate between the two
        // steps would still see true and could block with no wake to come.
        running.store(false);
        signal.WakeAll();
        for (std::thread& t : waiters) {
            // The join is the real check: a waiter left blocked would hang the test here.
            t.join();
        }
    }
}

} // namespace
