// Tests of the timer: ordering, fixed-rate periods, cancel and stop (also from handlers),
// and its behaviour when the tick clock steps, through the test time source.
#include "VaskTimerImpl.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "PplTestHooks.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"

namespace
{

// The real tick clock plus an offset the test moves, or a value frozen by the test.
std::atomic<int64_t> gOffsetUs{0};
// When set, the clock reads gFrozenUs alone; otherwise it reads real time plus gOffsetUs. All
// three values are atomic because the test moves them while other threads may be reading the
// clock.
std::atomic<bool> gFrozen{false};
std::atomic<int64_t> gFrozenUs{0};

// Works in whole microseconds and splits at the end: 1700000000 s stepped by 350 ms is
// 1700000000350000 us, which gives sec 1700000000 and usec 350000. If the real clock fails, its
// status is passed on and *now is left unwritten.
PplStatus testTickClock(PplTime* now)
{
    int64_t us;
    if (gFrozen.load()) {
        us = gFrozenUs.load();
    } else {
        PplTime real;
        PplStatus rc = PplTestRealTickTime(&real);
        if (rc != PPL_STATUS_OK) {
            return rc;
        }
        us = real.sec * 1000000 + real.usec + gOffsetUs.load();
    }
    now->sec = us / 1000000;
    now->usec = us % 1000000;
    return PPL_STATUS_OK;
}

// Installs the test clock for one scope. The tests declare it before the timer, so it is destroyed
// after the timer and the clock source does not change under a live timer.
class TestClock
{
  public:
    TestClock()
    {
        // The globals outlive each test, so they are reset before the hook goes in; otherwise the
        // first reading could carry an earlier test's offset. gFrozenUs needs no reset because
        // Freeze writes it before it is used.
        gOffsetUs = 0;
        gFrozen = false;
        PplTestSetTickClock(&testTickClock);
    }
    ~TestClock()
    {
        PplTestSetTickClock(nullptr);
        gFrozen = false;
    }
    void StepMs(int64_t ms)
    {
        // Both modes are moved, so the caller need not know which is active: a change to the
        // offset does not show while frozen, and Freeze overwrites gFrozenUs. A negative ms steps
        // the clock backwards.
        gOffsetUs += ms * 1000;
        gFrozenUs += ms * 1000;
    }
    // Freezes the clock at a round reading, so due times are exact.
    PplTime Freeze()
    {
        // The value is stored before the flag, so a reader that sees gFrozen set cannot pick up a
        // stale reading. The returned PplTime must stay equal to this number of microseconds,
        // since tests compute expected due times from it.
        gFrozenUs = 1700000000LL * 1000000;
        gFrozen = true;
        return PplTime{1700000000, 0};
    }
};

int64_t ToUs(const PplTime& t)
{
    return t.sec * 1000000 + t.usec;
}

// CPU time of the whole process, summed over its threads. A sleeping worker adds almost nothing,
// while a spinning one adds about as much as wall time passes.
int64_t CpuMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// What the callbacks saw, in order: (tag, kind, time). Kind 'R' run, 'C' cancel handler.
struct Call {
    std::string tag;
    char kind;
    int64_t timeUs;
};

// Handlers append here while the test thread reads, so access goes through the mutex. The order of
// calls is the order in which the callbacks got the lock.
struct Recorder {
    std::mutex mutex;
    std::vector<Call> calls;

    void Add(const std::string& tag, char kind, const PplTime& t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({tag, kind, ToUs(t)});
    }
    // Returns a copy, so a test can walk the list without holding the lock while handlers go on
    // appending.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    int Count(char kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const Call& c : calls) {
            // The comparison yields 0 or 1, so the sum is the number of entries of that kind.
            n += c.kind == kind;
        }
        return n;
    }
};

// The argument of every test task: its tag, the shared recorder and optional actions.
struct Arg {
    // In the initializers the names in parentheses are the parameters, not the members. The atomic
    // member makes Arg non-copyable, which suits its use: its address is the task's argument and
    // part of what Cancel matches, so it must stay put while the task is scheduled.
    Arg(std::string tag, Recorder* recorder) : tag(std::move(tag)), recorder(recorder) {}
    std::string tag;
    Recorder* recorder;
    // Read by the handler without a lock, so it must be set before the task is scheduled, or
    // changed after the timer has stopped.
    std::function<void(Arg&, const PplTime&)> action; // runs inside the handler
    std::atomic<int> runs{0};
};

// The order matters. The call is recorded before runs goes up, so a test that waits on runs finds
// the entry already there. The action comes last and sees a count that includes the current run,
// so "runs == 2" inside it means the second run.
void onRun(void* p, PplTime const& time)
{
    Arg* arg = static_cast<Arg*>(p);
    arg->recorder->Add(arg->tag, 'R', time);
    ++arg->runs;
    if (arg->action) {
        arg->action(*arg, time);
    }
}

// Leaves runs alone, so runs counts real executions and cancellations show up only as 'C' entries.
void onCancel(void* p, PplTime const& time)
{
    Arg* arg = static_cast<Arg*>(p);
    arg->recorder->Add(arg->tag, 'C', time);
}

// Does nothing; what matters is that its address differs from onCancel, which makes an otherwise
// equal task compare as different.
void otherCancel(void*, PplTime const&) {}

// Makes thread creation fail, to drive Start into its out-of-memory result.
class NullFactory : public VaskThreadFactory
{
  public:
    VaskThread* CreateThread(VaskThreadRunnable*) override { return nullptr; }
};

// Delegates to the real factory and counts the calls, which lets tests check that a restarted
// timer reuses its thread object instead of asking for another.
class CountingFactory : public VaskThreadFactory
{
  public:
    VaskThread* CreateThread(VaskThreadRunnable* runnable) override
    {
        ++created;
        return inner.CreateThread(runnable);
    }
    VaskThreadFactoryImpl inner{-1, -1};
    std::atomic<int> created{0};
};

void StopWithin(VaskTimerImpl& timer)
{
    PirlRunWithin(10000, "timer Stop", [&] { EXPECT_EQ(VASK_OK, timer.Stop()); });
}

// A task's identity is its handler, argument and cancel handler, while its order is its due time
// alone. The two are independent: CompareTo can give 0 for tasks that are not equal, and equal
// tasks can sort apart.
TEST(VaskTimerTaskTest, EqualityUpdateAndOrder)
{
    Recorder rec;
    Arg a{"a", &rec}, b{"b", &rec};
    PplTime t1 = {10, 500000}, t2 = {10, 600000};
    VaskTimerTask x(t1, onRun, &a, onCancel), y(t2, onRun, &a, onCancel);
    EXPECT_TRUE(x == y); // due time and period do not count
    y.SetPeriod(5);
    EXPECT_TRUE(x == y);
    // These three checks change one part of the identity at a time: the argument, the cancel
    // handler, then the handler.
    EXPECT_FALSE(x == VaskTimerTask(t1, onRun, &b, onCancel));
    EXPECT_FALSE(x == VaskTimerTask(t1, onRun, &a, otherCancel));
    EXPECT_FALSE(x == VaskTimerTask(t1, onCancel, &a, onCancel));
    EXPECT_LT(x.CompareTo(y), 0);
    EXPECT_EQ(0, x.CompareTo(VaskTimerTask(t1, nullptr, nullptr, nullptr)));

    EXPECT_EQ(-1, x.GetPeriod());
    // With no period there is nothing to advance by, so Update fails and must leave the due time
    // as it was.
    EXPECT_EQ(VASK_ERR_FAILURE, x.Update());
    EXPECT_EQ(500000, x.GetDueTime().usec);
    // 10.500000 s plus 1500 ms is 12.000000 s: the microseconds add up to exactly 1000000 and must
    // carry into the seconds, leaving usec 0.
    x.SetPeriod(1500);
    EXPECT_EQ(VASK_OK, x.Update());
    EXPECT_EQ(12, x.GetDueTime().sec);
    EXPECT_EQ(0, x.GetDueTime().usec);
}

TEST(VaskTimerImplTest, ScheduleArgumentsAndStates)
{
    CountingFactory factory;
    VaskTimerImpl timer(factory, 10, false);
    Recorder rec;
    Arg a{"a", &rec};
    EXPECT_EQ(VaskTimerImpl::STATE_STOPPED, timer.GetState());
    EXPECT_EQ(VASK_ERR_FAILURE, timer.Schedule(onRun, &a, 1000, onCancel, -1)); // before Start

    ASSERT_EQ(VASK_OK, timer.Start());
    EXPECT_EQ(VASK_ERR_FAILURE, timer.Start());
    struct Case {
        VaskTimerCallback handler;
        int delay, expected;
    };
    // The smallest accepted delay is 1; zero and negative delays are refused, as is a null handler
    // even with a valid delay.
    const Case cases[] = {
        {nullptr, 100, VASK_ERR_INVALID},   {onRun, 0, VASK_ERR_INVALID}, {onRun, -5, VASK_ERR_INVALID},
        {onRun, INT_MIN, VASK_ERR_INVALID}, {onRun, 1, VASK_OK},          {onRun, 60000, VASK_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, timer.Schedule(c.handler, &a, c.delay, onCancel, -1)) << c.delay;
    }
    // Of the two accepted tasks only the one with delay 1 comes due during the test. The other is
    // still queued at Stop and must get its cancel handler.
    EXPECT_TRUE(PirlWaitUntil([&] { return a.runs.load() == 1; }, 10000));
    StopWithin(timer);
    EXPECT_EQ(1, rec.Count('C')); // the 60 s task
    EXPECT_EQ(VASK_ERR_FAILURE, timer.Schedule(onRun, &a, 1, onCancel, -1));
    EXPECT_EQ(VASK_OK, timer.Stop()); // stopped: nothing happens

    // Started again with the same thread object.
    ASSERT_EQ(VASK_OK, timer.Start());
    EXPECT_EQ(VASK_OK, timer.Schedule(onRun, &a, 1, onCancel, -1));
    EXPECT_TRUE(PirlWaitUntil([&] { return a.runs.load() == 2; }, 10000));
    StopWithin(timer);
    // Two successful Starts, one created thread.
    EXPECT_EQ(1, factory.created.load());

    NullFactory none;
    // A failed Start must leave the timer in the stopped state, and its destructor then has to
    // cope with a timer that never had a thread.
    VaskTimerImpl orphan(none, 0, true);
    EXPECT_EQ(VASK_ERR_NO_MEMORY, orphan.Start());
    EXPECT_EQ(VaskTimerImpl::STATE_STOPPED, orphan.GetState());
}

// Due times are exact with the clock frozen; tasks with equal due times run in scheduling
// order, whichever way the queue scans for the insertion place.
TEST(VaskTimerImplTest, DueOrderAndStableAmongEquals)
{
    for (bool fromHead : {false, true}) {
        SCOPED_TRACE(fromHead ? "from head" : "from tail");
        TestClock clock;
        // Frozen before scheduling, so every delay is counted from the same instant and the three
        // 10 ms tasks get identical due times. With a moving clock they would differ and the tie
        // rule would go untested.
        PplTime t0 = clock.Freeze();
        VaskThreadFactoryImpl factory(-1, -1);
        VaskTimerImpl timer(factory, 1, fromHead); // grows as tasks arrive
        Recorder rec;
        struct Case {
            const char* tag;
            int delay;
        };
        const Case cases[] = {{"c30", 30}, {"a10", 10},   {"b20", 20},  {"a10-2", 10},
                              {"d40", 40}, {"b20-2", 20}, {"a10-3", 10}};
        std::vector<std::unique_ptr<Arg>> args;
        ASSERT_EQ(VASK_OK, timer.Start());
        for (const Case& c : cases) {
            // Held by pointer so that growth of the vector does not move an Arg whose address a
            // queued task holds.
            args.emplace_back(new Arg{c.tag, &rec});
            ASSERT_EQ(VASK_OK, timer.Schedule(onRun, args.back().get(), c.delay, onCancel, -1));
        }
        // One jump past the longest delay, 40 ms, makes all seven tasks due together, so their
        // order comes from the queue and not from when each became due.
        clock.StepMs(1000);
        ASSERT_TRUE(PirlWaitUntil([&] { return rec.Count('R') == 7; }, 10000));
        // Stop before leaving the scope: rec and args are declared after timer and so are
        // destroyed before it, while handlers still use them.
        StopWithin(timer);
        const char* expected[] = {"a10", "a10-2", "a10-3", "b20", "b20-2", "c30", "d40"};
        auto calls = rec.Calls();
        ASSERT_EQ(7u, calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(expected[i], calls[i].tag);
            // The handler gets its scheduled due time, not the time it ran.
            int delay = std::stoi(std::string(expected[i]).substr(1, 2));
            // The two digits after the letter are the delay: "a10-2" gives 10, so its handler must
            // see t0 plus 10000 us, although the clock already stands at t0 plus 1000 ms.
            EXPECT_EQ(ToUs(t0) + delay * 1000, calls[i].timeUs) << calls[i].tag;
        }
    }
}

// Periods of 0, -1 and -100 all mean a single run. The sleep gives a wrong repeat time to appear,
// and the zero cancel count shows that no further copy was waiting in the queue at Stop.
TEST(VaskTimerImplTest, PeriodBelowOneRunsOnce)
{
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    const int periods[] = {0, -1, -100};
    std::vector<std::unique_ptr<Arg>> args;
    for (int period : periods) {
        args.emplace_back(new Arg{std::to_string(period), &rec});
        ASSERT_EQ(VASK_OK, timer.Schedule(onRun, args.back().get(), 5, onCancel, period));
    }
    ASSERT_TRUE(PirlWaitUntil([&] { return rec.Count('R') == 3; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StopWithin(timer);
    EXPECT_EQ(3, rec.Count('R'));
    EXPECT_EQ(0, rec.Count('C')); // nothing was left queued
}

// Fixed rate: after the worker was held for 350 ms the three missed periods run back to back,
// with their own due times, and no more until the clock reaches the next one.
TEST(VaskTimerImplTest, PeriodicTaskCatchesUpAfterAHold)
{
    TestClock clock;
    PplTime t0 = clock.Freeze();
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    Arg a{"p", &rec};
    // In ms after t0: the first run is due at 1 and moves the clock to 351. The runs due at 101,
    // 201 and 301 are then overdue, while the next, at 401, is not, which makes four runs in
    // total.
    a.action = [&](Arg& self, const PplTime&) {
        if (self.runs.load() == 1) {
            clock.StepMs(350); // the first run takes 350 ms of clock time
        }
    };
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 1, onCancel, 100));
    clock.StepMs(1);
    ASSERT_TRUE(PirlWaitUntil([&] { return a.runs.load() == 4; }, 10000));
    // Real time passes but the frozen clock stays at 351 ms, so a fifth run here would mean the
    // period was not measured on the tick clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(4, a.runs.load());
    auto calls = rec.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(ToUs(t0) + 1000 + static_cast<int64_t>(i) * 100000, calls[i].timeUs) << i;
    }
    clock.StepMs(100); // reaches the fifth due time
    EXPECT_TRUE(PirlWaitUntil([&] { return a.runs.load() == 5; }, 10000));
    // After the fifth run the copy due at 501 ms is queued. Cancel removes it with one cancel
    // call, and the later Stop must not report it a second time.
    PirlRunWithin(10000, "Cancel", [&] { timer.Cancel(onRun, &a, onCancel); });
    EXPECT_EQ(1, rec.Count('C'));
    StopWithin(timer);
    EXPECT_EQ(1, rec.Count('C'));
}

TEST(VaskTimerImplTest, OneCancelRemovesEveryCopyWithOneCancelCall)
{
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    Arg a{"a", &rec}, b{"b", &rec};
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 60000, onCancel, -1));
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &b, 60000, onCancel, -1));
    // Same handler, argument and cancel handler as the first task but another delay and period, so
    // one Cancel has to remove both.
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 30000, onCancel, 1000));

    // Nothing matches: no handler is called.
    EXPECT_EQ(VASK_OK, timer.Cancel(onRun, &a, otherCancel));
    // No match is not an error: Cancel still returns VASK_OK.
    EXPECT_EQ(VASK_OK, timer.Cancel(onCancel, &a, onCancel));
    EXPECT_EQ(0, rec.Count('C'));

    EXPECT_EQ(VASK_OK, timer.Cancel(onRun, &a, onCancel));
    // Read without waiting, so the cancel handler must have finished by the time Cancel returns.
    // It is given time 0, not the due time of a removed task.
    auto calls = rec.Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("a", calls[0].tag);
    EXPECT_EQ('C', calls[0].kind);
    EXPECT_EQ(0, calls[0].timeUs);
    EXPECT_EQ(VASK_OK, timer.Cancel(onRun, &a, onCancel));
    EXPECT_EQ(1, rec.Count('C'));

    StopWithin(timer);
    calls = rec.Calls();
    ASSERT_EQ(2u, calls.size());
    // The task for b survived the cancelling of a and got its own cancel call from Stop.
    EXPECT_EQ("b", calls[1].tag);
}

// The tasks are scheduled as late, early, middle, so the expected order can only come from their
// due times. The periodic one gets a single cancel call like the others.
TEST(VaskTimerImplTest, StopCallsTheCancelHandlersInDueOrder)
{
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, true);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    Arg late{"late", &rec}, early{"early", &rec}, middle{"middle", &rec};
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &late, 30000, onCancel, -1));
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &early, 10000, onCancel, 500));
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &middle, 20000, onCancel, -1));
    StopWithin(timer);
    auto calls = rec.Calls();
    ASSERT_EQ(3u, calls.size());
    const char* order[] = {"early", "middle", "late"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(order[i], calls[i].tag);
        EXPECT_EQ('C', calls[i].kind);
        EXPECT_EQ(0, calls[i].timeUs);
    }
    EXPECT_EQ(VaskTimerImpl::STATE_STOPPED, timer.GetState());
    // A stopped timer refuses tasks, yet the same object accepts and runs them again after another
    // Start.
    EXPECT_EQ(VASK_ERR_FAILURE, timer.Schedule(onRun, &late, 10, onCancel, -1));
    ASSERT_EQ(VASK_OK, timer.Start());
    EXPECT_EQ(VASK_OK, timer.Schedule(onRun, &late, 10, onCancel, -1));
    EXPECT_TRUE(PirlWaitUntil([&] { return late.runs.load() == 1; }, 10000));
    StopWithin(timer);
}

TEST(VaskTimerImplTest, CancelWaitsForTheRunningHandlerAndItNeverRunsAgain)
{
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    PirlLatch started, gate;
    Arg a{"a", &rec};
    // Holds the second run inside the handler until the gate opens. The wait is bounded, so a
    // failed test does not leave the worker blocked for good.
    a.action = [&](Arg& self, const PplTime&) {
        if (self.runs.load() == 2) {
            started.Open();
            gate.Wait(10000);
        }
    };
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 1, onCancel, 20));
    ASSERT_TRUE(started.Wait(10000));

    std::atomic<bool> returned{false};
    // Cancel gets its own thread because it is expected to block, and the test thread must stay
    // free to open the gate. The flag is set only after Cancel has come back.
    std::thread canceller([&] {
        timer.Cancel(onRun, &a, onCancel);
        returned = true;
    });
    // Gives a Cancel that does not wait enough time to return and set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned.load()) << "Cancel returned while the handler still ran";
    gate.Open();
    PirlRunWithin(10000, "Cancel", [&] { canceller.join(); });
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(2, a.runs.load());
    EXPECT_EQ(1, rec.Count('C')); // the copy queued before the handler ran
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(2, a.runs.load());
    StopWithin(timer);
    EXPECT_EQ(1, rec.Count('C'));
}

// A backward step gives one VASK_ERR_CLOCK_BACKWARDS; the reading is recorded, so the next
// Schedule is accepted and runs.
TEST(VaskTimerImplTest, BackwardStepRefusesOnceThenAccepts)
{
    TestClock clock;
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    Arg a{"a", &rec}, b{"b", &rec};
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 5, onCancel, -1));
    // Letting the first task run before the step leaves the queue empty, so no old due time lies
    // 10 s ahead when the clock goes back.
    ASSERT_TRUE(PirlWaitUntil([&] { return a.runs.load() == 1; }, 10000));
    clock.StepMs(-10000);
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS, timer.Schedule(onRun, &b, 5, onCancel, -1));
    EXPECT_EQ(VASK_OK, timer.Schedule(onRun, &b, 5, onCancel, -1));
    EXPECT_TRUE(PirlWaitUntil([&] { return b.runs.load() == 1; }, 10000));
    StopWithin(timer);
    // The refused task must not have been queued: it neither ran nor got a cancel call.
    EXPECT_EQ(0, rec.Count('C'));
}

// Neither a delay near INT_MAX nor a task left weeks ahead by a large backward step makes
// the worker spin, and Stop still ends it at once.
TEST(VaskTimerImplTest, FarDueTimesNeitherSpinNorBlockStop)
{
    struct Case {
        const char* name;
        int delay;
        int64_t stepMs; // applied right after scheduling
    };
    // Four weeks are 2419200000 ms, more than a 32-bit int holds (2147483647), so the wait for
    // that task cannot be passed on as a plain int of milliseconds. The LL suffix keeps the
    // table's own products from overflowing.
    const Case cases[] = {
        {"delay near INT_MAX", INT_MAX - 1, 0},
        {"delay of INT_MAX", INT_MAX, 0},
        {"four weeks back", 100, -28LL * 24 * 3600 * 1000},
        {"ten years back", 100, -3650LL * 24 * 3600 * 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        VaskThreadFactoryImpl factory(-1, -1);
        VaskTimerImpl timer(factory, 10, false);
        ASSERT_EQ(VASK_OK, timer.Start());
        Recorder rec;
        Arg a{"a", &rec};
        ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, c.delay, onCancel, -1));
        clock.StepMs(c.stepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the 100 ms wait ends
        int64_t cpu0 = CpuMs(), wall0 = PirlNowMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int64_t cpu = CpuMs() - cpu0, wall = PirlNowMs() - wall0;
        // Over about 500 ms a spinning worker would use close to 500 ms of CPU time; the limit of
        // half leaves room for noise on a busy machine.
        EXPECT_LT(cpu, wall / 2) << "the worker spins";
        EXPECT_EQ(0, a.runs.load());
        StopWithin(timer);
        // The task never came due, so it was still queued and Stop must hand it to its cancel
        // handler.
        EXPECT_EQ(1, rec.Count('C'));
    }
}

// Cancel normally waits for a running handler, but here the caller is that handler, so waiting
// would never end. It must return at once and still remove the copy already queued for the third
// run.
TEST(VaskTimerImplTest, HandlerCancelsItsOwnTaskWithoutDeadlock)
{
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    ASSERT_EQ(VASK_OK, timer.Start());
    Recorder rec;
    Arg a{"a", &rec};
    PirlLatch cancelled;
    a.action = [&](Arg& self, const PplTime&) {
        if (self.runs.load() == 2) {
            timer.Cancel(onRun, &self, onCancel);
            cancelled.Open();
        }
    };
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &a, 1, onCancel, 10));
    ASSERT_TRUE(cancelled.Wait(10000)) << "Cancel from the task's own handler hung";
    // Twenty periods of 10 ms, ample time for a copy that escaped the cancel to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(2, a.runs.load());
    EXPECT_EQ(1, rec.Count('C'));
    // The timer goes on with other tasks.
    Arg b{"b", &rec};
    ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &b, 1, onCancel, -1));
    EXPECT_TRUE(PirlWaitUntil([&] { return b.runs.load() == 1; }, 10000));
    StopWithin(timer);
}

// A handler runs on the timer's own thread, which cannot join itself. Stop from a handler
// therefore refuses new tasks and empties the queue, and the join is left to a later Stop by the
// owner or to the destructor.
TEST(VaskTimerImplTest, HandlerStopsTheTimerWithoutDeadlock)
{
    CountingFactory factory;
    Recorder rec;
    {
        VaskTimerImpl timer(factory, 10, false);
        ASSERT_EQ(VASK_OK, timer.Start());
        Arg stopper{"stopper", &rec}, queued{"queued", &rec};
        PirlLatch stopped;
        stopper.action = [&](Arg&, const PplTime&) {
            EXPECT_EQ(VASK_OK, timer.Stop());
            EXPECT_EQ(VASK_ERR_FAILURE, timer.Schedule(onRun, &queued, 1, onCancel, -1));
            stopped.Open();
        };
        ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &queued, 60000, onCancel, -1));
        ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &stopper, 1, onCancel, 10));
        ASSERT_TRUE(stopped.Wait(10000)) << "Stop from a handler hung";
        // Polled rather than checked once, because the latch opens while the handler is still
        // running and the state may change only after it returns.
        EXPECT_TRUE(PirlWaitUntil([&] { return timer.GetState() == VaskTimerImpl::STATE_STOPPED; }, 10000));
        EXPECT_EQ(1, stopper.runs.load());
        EXPECT_EQ(2, rec.Count('C')); // the queued task and the periodic copy

        // The owner's Stop joins; the timer starts again with the same thread object.
        StopWithin(timer);
        // The old action would stop the timer again if the stopper ever ran; it can be cleared
        // here because the worker has ended.
        stopper.action = nullptr;
        ASSERT_EQ(VASK_OK, timer.Start());
        ASSERT_EQ(VASK_OK, timer.Schedule(onRun, &queued, 1, onCancel, -1));
        EXPECT_TRUE(PirlWaitUntil([&] { return queued.runs.load() == 1; }, 10000));
        StopWithin(timer);
        EXPECT_EQ(1, factory.created.load());
    }
    // Stopped from a handler and then destroyed without the owner's Stop: the destructor joins.
    VaskTimerImpl* timer = new VaskTimerImpl(factory, 10, false);
    // Allocated with new so that the destructor can be run under a time limit. The stopper is
    // declared later but outlives the timer, which is deleted before the test ends.
    ASSERT_EQ(VASK_OK, timer->Start());
    Arg stopper{"stopper", &rec};
    stopper.action = [&](Arg&, const PplTime&) { timer->Stop(); };
    ASSERT_EQ(VASK_OK, timer->Schedule(onRun, &stopper, 1, onCancel, -1));
    EXPECT_TRUE(PirlWaitUntil([&] { return timer->GetState() == VaskTimerImpl::STATE_STOPPED; }, 10000));
    PirlRunWithin(10000, "destructor", [&] { delete timer; });
}

} // namespace
