// The media server's event queue and dispatch thread: priority order and growth of the ring,
// registration of machines, the stop with events waiting, and senders racing the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PirlRecordingFsm.h"
#include "PirlTestWait.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskStatus.h"

namespace
{

// Drives the event queue and its dispatcher through a table of priority cases and then through
// start, stop and failure sequences. NewEvent gives an event a payload that counts itself, and the
// event is either drained by hand or dispatched to a PirlRecordingFsm, whose record is compared
// with the expected ids. The dispatcher takes events between Init and StopDispatch, and machines
// are added before Init so that it can initialise them. The payload counter is shared by the whole
// process, so one leaked event would also upset the later checks for zero.
const int kWaitMs = 5000;

// Counts the payloads still alive, so a test sees every event deleted exactly once.
std::atomic<int> g_livePayloads{0};

// Counts up when built and down when destroyed. The destructor overrides a virtual one, so
// deleting through the payload base class still reaches the counter. The counter is atomic because
// events are made on test and sender threads but may be deleted on the dispatch thread.
class CountedPayload : public VaskFsmEventPayload
{
  public:
    CountedPayload() { ++g_livePayloads; }
    ~CountedPayload() override { --g_livePayloads; }
    int GetType() const override { return 99; }
};

// The event owns its payload: the tests delete just the event and expect the payload count to
// fall. A lower priority number is served earlier, so 0 overtakes 128.
VaskFsmEvent* NewEvent(uint32_t id, uint32_t priority)
{
    return new (std::nothrow) VaskFsmEvent(id, new (std::nothrow) CountedPayload, priority);
}

// Keeps the recorded order, so one vector comparison checks order, number and identity of the
// events.
std::vector<uint32_t> Ids(const std::vector<PirlRecordedEvent>& events)
{
    std::vector<uint32_t> ids;
    for (const PirlRecordedEvent& e : events) {
        ids.push_back(e.id);
    }
    return ids;
}

struct Queued {
    uint32_t id;
    uint32_t priority;
};

struct OrderCase {
    const char* name;
    std::vector<Queued> queued;
    std::vector<uint32_t> order;
    // The tests build the ring with room for 10, so four or five events leave it at 10, while
    // eleven and twelve make it 11 and 12: it grows by one place at a time.
    int capacity; // of the ring once everything waits
};

// Ids run from 0 to n-1 in queueing order, so Seq(n) is the expected result when equal priorities
// stay stable.
std::vector<Queued> Many(int n, uint32_t priority)
{
    std::vector<Queued> v;
    for (int i = 0; i < n; ++i) {
        v.push_back({static_cast<uint32_t>(i), priority});
    }
    return v;
}

std::vector<uint32_t> Seq(int n)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(static_cast<uint32_t>(i));
    }
    return v;
}

std::vector<OrderCase> OrderCases()
{
    // Eleven events at 128 carry ids 0 to 10, then id 100 arrives last at priority 0. The expected
    // order is 100, 0, 1 and so on to 10, which needs the waiting events to survive two growths,
    // from 10 to 11 and from 11 to 12.
    std::vector<Queued> twelve = Many(11, 128);
    twelve.push_back({100, 0});
    std::vector<uint32_t> twelveOrder = {100};
    for (uint32_t id : Seq(11)) {
        twelveOrder.push_back(id);
    }
    return {
        {"equal priorities keep their order, 0 goes first",
         {{1, 128}, {2, 128}, {3, 128}, {4, 0}},
         {4, 1, 2, 3},
         10},
        {"mixed priorities", {{1, 128}, {2, 0}, {3, 64}, {4, 0}, {5, 128}}, {2, 4, 3, 1, 5}, 10},
        {"an eleventh event grows the ring to 11", Many(11, 128), Seq(11), 11},
        {"a twelfth to 12, still in order", twelve, twelveOrder, 12},
    };
}

} // namespace

TEST(VaskImsEventQueueTest, StablePriorityOrderAndGrowth)
{
    for (const OrderCase& c : OrderCases()) {
        // Both settings of the flag must give the same order; it may change how a place is found
        // but not which place it is.
        for (bool fromHead : {false, true}) {
            VaskImsEventQueue queue(10, fromHead);
            for (const Queued& q : c.queued) {
                ASSERT_EQ(VASK_OK, queue.Enqueue(*NewEvent(q.id, q.priority)));
            }
            EXPECT_EQ(c.capacity, queue.GetCapacity()) << c.name;
            std::vector<uint32_t> order;
            // Dequeue returns null once the queue is empty, which ends the loop. A dequeued event
            // belongs to the caller, hence the delete.
            while (VaskFsmEvent* e = queue.Dequeue()) {
                order.push_back(e->m_id);
                delete e;
            }
            EXPECT_EQ(c.order, order) << c.name << (fromHead ? " (from head)" : " (from tail)");
        }
    }
    VaskImsEventQueue one(0, false); // a capacity below 1 becomes 1
    EXPECT_EQ(1, one.GetCapacity());
    EXPECT_EQ(0, g_livePayloads.load());
}

TEST(VaskImsEventDispatcherTest, DispatchesInPriorityOrderOnItsThread)
{
    for (const OrderCase& c : OrderCases()) {
        VaskImsEventQueue queue(10, false);
        VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
        PirlRecordingFsm fsm;
        ASSERT_EQ(VASK_OK, dispatcher.AddFsm(&fsm));
        ASSERT_EQ(VASK_OK, dispatcher.Init());
        EXPECT_EQ(1, fsm.InitCalls());
        // Everything waits before the thread starts.
        for (const Queued& q : c.queued) {
            // Enqueue works between Init and StartDispatch. Filling the queue first makes the
            // order predictable: a running thread could take event 1 before the priority 0 event 4
            // had been queued.
            ASSERT_EQ(VASK_OK, dispatcher.Enqueue(*NewEvent(q.id, q.priority)));
        }
        EXPECT_EQ(c.capacity, queue.GetCapacity()) << c.name;
        ASSERT_EQ(VASK_OK, dispatcher.StartDispatch());
        // The wait must come before the stop, because StopDispatch deletes waiting events
        // undispatched and the record would then be short.
        ASSERT_TRUE(fsm.WaitForEvents(c.order.size(), kWaitMs)) << c.name;
        dispatcher.StopDispatch();
        std::vector<PirlRecordedEvent> events = fsm.Events();
        EXPECT_EQ(c.order, Ids(events)) << c.name;
        for (const PirlRecordedEvent& e : events) {
            EXPECT_NE(std::this_thread::get_id(), e.thread);
        }
        // An event is recorded before it is deleted, so the count is settled only after
        // StopDispatch has joined the thread.
        EXPECT_EQ(0, g_livePayloads.load()) << c.name;
    }
}

TEST(VaskImsEventDispatcherTest, MachineQueuesForItselfWhileDispatched)
{
    VaskImsEventQueue queue(10, false);
    VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
    PirlRecordingFsm fsm;
    // The hook runs on the dispatch thread and queues from there, so Enqueue must not need
    // anything the dispatcher holds during a dispatch. Answering EV_START alone keeps EV_SUCCESS
    // from queueing a further event.
    fsm.SetOnDispatch([&](const VaskFsmEvent& e) {
        if (e.m_id == EV_START) {
            VaskFsmEvent* outcome = NewEvent(EV_SUCCESS, VASK_IMS_PRIORITY_OUTCOME);
            EXPECT_EQ(VASK_OK, dispatcher.Enqueue(*outcome));
        }
    });
    ASSERT_EQ(VASK_OK, dispatcher.AddFsm(&fsm));
    ASSERT_EQ(VASK_OK, dispatcher.Init());
    ASSERT_EQ(VASK_OK, dispatcher.StartDispatch());
    ASSERT_EQ(VASK_OK, dispatcher.Enqueue(*NewEvent(EV_START, VASK_IMS_PRIORITY_REQUEST)));
    ASSERT_TRUE(fsm.WaitForEvents(2, kWaitMs));
    dispatcher.StopDispatch();
    EXPECT_EQ((std::vector<uint32_t>{EV_START, EV_SUCCESS}), Ids(fsm.Events()));
}

TEST(VaskImsEventDispatcherTest, StopDeletesWaitingEventsUndispatched)
{
    VaskImsEventQueue queue(10, false);
    VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
    PirlRecordingFsm fsm;
    PirlLatch entered, release;
    // Holds the dispatch thread inside event 1 until the test releases it. The wait is bounded, so
    // a failed assertion cannot block the thread for good.
    fsm.SetOnDispatch([&](const VaskFsmEvent&) {
        entered.Open();
        release.Wait(kWaitMs);
    });
    ASSERT_EQ(VASK_OK, dispatcher.AddFsm(&fsm));
    ASSERT_EQ(VASK_OK, dispatcher.Init());
    ASSERT_EQ(VASK_OK, dispatcher.StartDispatch());
    ASSERT_EQ(VASK_OK, dispatcher.Enqueue(*NewEvent(1, 128)));
    ASSERT_TRUE(entered.Wait(kWaitMs)); // the thread now holds event 1
    for (uint32_t id = 2; id <= 4; ++id) {
        ASSERT_EQ(VASK_OK, dispatcher.Enqueue(*NewEvent(id, 128)));
    }
    // Event 1 still counts while it is being dispatched, and events 2 to 4 wait in the queue,
    // which makes four.
    EXPECT_EQ(4, g_livePayloads.load());

    // StopDispatch blocks until the dispatch thread ends, and that thread is held in the hook, so
    // the call needs a thread of its own.
    std::thread stopper([&] { dispatcher.StopDispatch(); }); // joins the thread
    // Releasing the hook before the stop is flagged would let the dispatch thread go on to event
    // 2.
    ASSERT_TRUE(PirlWaitUntil([&] { return dispatcher.IsStopping(); }, kWaitMs));
    release.Open();
    stopper.join();

    EXPECT_EQ((std::vector<uint32_t>{1}), Ids(fsm.Events()));
    EXPECT_EQ(0, g_livePayloads.load()); // three deleted undispatched
    EXPECT_EQ(0, queue.GetSize());

    VaskFsmEvent* late = NewEvent(5, 128);
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.Enqueue(*late));
    delete late; // a refused event stays the sender's
    EXPECT_EQ(0, g_livePayloads.load());
}

TEST(VaskImsEventDispatcherTest, StopBeforeStartDeletesQueuedEvents)
{
    VaskImsEventQueue queue(10, false);
    {
        VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
        VaskFsmEvent* early = NewEvent(1, 128);
        EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.Enqueue(*early)); // nothing is taken before Init
        delete early;
        ASSERT_EQ(VASK_OK, dispatcher.Init());
        ASSERT_EQ(VASK_OK, dispatcher.Enqueue(*NewEvent(2, 128)));
        dispatcher.StopDispatch();
        // A stop is final even when the thread was never started.
        EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.StartDispatch());
    }
    EXPECT_EQ(0, g_livePayloads.load());
}

TEST(VaskImsEventDispatcherTest, RegistrationAndInitFailure)
{
    VaskImsEventQueue queue(10, false);
    VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
    // The argument given to b is the code its initialisation returns.
    PirlRecordingFsm a, b(VASK_ERR_NO_MEMORY);
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.AddFsm(nullptr));
    EXPECT_EQ(VASK_OK, dispatcher.AddFsm(&a));
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.AddFsm(&a));
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.RemoveFsm(&b));
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.RemoveFsm(nullptr));
    EXPECT_EQ(VASK_OK, dispatcher.AddFsm(&b));

    // The first failing machine's code comes back; thread and semaphore are gone again.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, dispatcher.Init());
    EXPECT_EQ(VASK_ERR_FAILURE, dispatcher.StartDispatch());
    // With b gone the same dispatcher can be initialised again, so a failed Init leaves it
    // reusable.
    EXPECT_EQ(VASK_OK, dispatcher.RemoveFsm(&b));
    EXPECT_EQ(VASK_OK, dispatcher.Init());
    // Machine a was initialised once in the failed Init, before b was reached, and once more in
    // the second.
    EXPECT_EQ(2, a.InitCalls());
    EXPECT_EQ(VASK_OK, dispatcher.StartDispatch());
    EXPECT_EQ(VASK_OK, dispatcher.RemoveFsm(&a));
    dispatcher.StopDispatch();
}

TEST(VaskImsEventDispatcherTest, SendersRacingTheStopLoseNothing)
{
    for (int round = 0; round < 25; ++round) {
        VaskImsEventQueue queue(10, false);
        VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
        PirlRecordingFsm fsm;
        ASSERT_EQ(VASK_OK, dispatcher.AddFsm(&fsm));
        ASSERT_EQ(VASK_OK, dispatcher.Init());
        ASSERT_EQ(VASK_OK, dispatcher.StartDispatch());

        std::atomic<int> accepted{0}, refused{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < 4; ++t) {
            senders.emplace_back([&, t] {
                // The senders spin until the flag is set, so that they start close together and
                // not one by one as their threads are created.
                while (!go.load()) {
                    std::this_thread::yield();
                }
                for (int i = 0; i < 200; ++i) {
                    // Even turns use priority 0 and odd ones 128, so insertions at the front and
                    // at the back of the queue both race the stop.
                    VaskFsmEvent* e = NewEvent(static_cast<uint32_t>(t), (i % 2) ? 128 : 0);
                    if (dispatcher.Enqueue(*e) == VASK_OK) {
                        ++accepted;
                    } else {
                        delete e;
                        ++refused;
                    }
                }
            });
        }
        go.store(true);
        // The pause runs through 0, 200, 400, 600 and 800 microseconds, moving the stop to
        // different points of the sending.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
        dispatcher.StopDispatch();
        for (std::thread& s : senders) {
            s.join();
        }
        // Four senders with 200 events make 800, each either accepted or refused.
        EXPECT_EQ(800, accepted.load() + refused.load());
        // Accepted events may still be waiting at the stop and be deleted undispatched, so the
        // record can be shorter than the accepted count.
        EXPECT_LE(fsm.Events().size(), static_cast<size_t>(accepted.load()));
        // Checked after the senders are joined: an event accepted after the stop had emptied the
        // queue would show up here.
        EXPECT_EQ(0, queue.GetSize());
        EXPECT_EQ(0, g_livePayloads.load()) << "round " << round;
    }
}
