// Tests of the task-queue executor and the thread factory, with a small blocking queue whose
// refusals and hold-backs the tests control.
#include "VaskThreadPoolExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"

namespace
{

// A queue on a condition variable that waits with the executor's mutex (as Take allows).
// Every call comes with that mutex held, so the deque needs no lock of its own; the test
// reads it only through the executor or after Stop.
class TestQueue : public VaskBlockingQueue
{
  public:
    TestQueue() { PplCondInit(&cond_); }
    ~TestQueue() override { PplCondDestroy(&cond_); }

    // Execute ends up here; a false answer is what sends a task down the rejection path, and the
    // task is then not stored.
    bool Offer(void* task) override
    {
        if (refuse.load()) {
            return false;
        }
        tasks_.push_back(task);
        PplCondBroadCast(&cond_);
        return true;
    }
    // The deque has no limit, so there is nothing to wait for and the time-out is ignored.
    bool Put(void* task, int) override { return Offer(task); }
    // Blocks until a task may be handed out or ReleaseAll is called, looking at the tasks first:
    // unless holdBack is set, a queued task is returned even after a release. Without
    // handOutOnRelease a released call that finds nothing to hand out returns null.
    void* Take(PplMutex* mutex) override
    {
        // A number taken on entry, not a flag, tells a release from an Offer or a spurious
        // wake-up, and it frees just the calls in progress: a Take that enters at 0 leaves once
        // releases_ is 1, while one that enters at 1 waits for 2. That lets a stopped executor
        // start again on the same queue.
        unsigned int generation = releases_;
        for (;;) {
            if (!holdBack.load() && !tasks_.empty()) {
                return popFront();
            }
            if (releases_ != generation) {
                // Woken by ReleaseAll: optionally hand out a task right then.
                return handOutOnRelease.load() && !tasks_.empty() ? popFront() : nullptr;
            }
            // Counted with the mutex still held, and the wait gives it up, so a thread that sees
            // the count and then gets the mutex finds this one already waiting.
            ++waiters;
            PplCondWait(&cond_, mutex);
            --waiters;
        }
    }
    // Matches by address and takes out the first match, so a task queued twice stays in once.
    bool Remove(void* task) override
    {
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (*it == task) {
                tasks_.erase(it);
                return true;
            }
        }
        return false;
    }
    void ReleaseAll() override
    {
        ++releases_;
        ++releaseCalls;
        PplCondBroadCast(&cond_);
    }
    int Size() override { return static_cast<int>(tasks_.size()); }
    int DrainTo(void**, int) override { return 0; }

    // These are atomic because tests set and read them without the executor's mutex.
    std::atomic<bool> refuse{false};
    std::atomic<bool> holdBack{false};         // Take hands out nothing until released
    std::atomic<bool> handOutOnRelease{false}; // a released Take returns the head task
    std::atomic<int> waiters{0};               // threads inside Take's wait
    std::atomic<int> releaseCalls{0};

  private:
    // The deque must not be empty; both calls in Take test that first.
    void* popFront()
    {
        void* task = tasks_.front();
        tasks_.pop_front();
        return task;
    }

    PplCond cond_;
    std::deque<void*> tasks_;
    unsigned int releases_ = 0;
};

// A task that a test can hold between its start and its count. Run opens started, waits at the
// gate if there is one and only then adds to runs.
struct CountingTask : VaskThreadRunnable {
    explicit CountingTask(PirlLatch* gate = nullptr) : gate(gate) {}
    ~CountingTask() override { destroyed = true; }
    int Run() override
    {
        started.Open();
        if (gate != nullptr) {
            // The wait is bounded, so a gate that stays shut after a failed check cannot hold the
            // worker, and with it Stop, for good.
            gate->Wait(10000);
        }
        // Last access of Run to the task, since tests take this count as the sign that the run is
        // over.
        ++runs;
        return 0;
    }
    void Stop() override {}

    PirlLatch* gate;
    PirlLatch started;
    std::atomic<int> runs{0};
    bool destroyed = false;
};

// Records the hooks, as the control point's executors do to dispose of their commands.
class RecordingExecutor : public VaskThreadPoolExecutor
{
  public:
    using VaskThreadPoolExecutor::VaskThreadPoolExecutor;
    void BeforeExecute(VaskThreadRunnable* task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({'B', task});
    }
    void AfterExecute(VaskThreadRunnable* task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({'A', task});
    }
    // Gives a copy, so a test can walk it while workers go on adding.
    std::vector<std::pair<char, VaskThreadRunnable*>> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::pair<char, VaskThreadRunnable*>> events;
};

// Hands out threads; can refuse the n-th one or hand out one that is already started.
class TestFactory : public VaskThreadFactory
{
  public:
    VaskThread* CreateThread(VaskThreadRunnable* runnable) override
    {
        int n = created++;
        if (n == failAt) {
            return nullptr;
        }
        if (n == preStartAt) {
            // Already started, so the executor's Start of it fails with VASK_ERR_STATE.
            VaskThread* thread = new VaskThread(&idle_);
            thread->Start();
            return thread;
        }
        return inner_.CreateThread(runnable);
    }

    // Numbers start at 0, so 2 means the third thread, and -1 matches none.
    int failAt = -1;
    int preStartAt = -1;
    std::atomic<int> created{0};

  private:
    struct IdleRunnable : VaskThreadRunnable {
        int Run() override { return 0; }
        void Stop() override {}
    } idle_;
    // -1 asks for the default stack size and priority, 1048576 and 127 in the factory test below.
    VaskThreadFactoryImpl inner_{-1, -1};
};

TEST(VaskThreadPoolExecutorTest, StartArguments)
{
    struct Case {
        int core, max, keepAlive, expected;
    };
    // Valid means that core is at least 1, max is not below core and keepAlive is not negative:
    // 2,1,0 fails because core is above the maximum, and 1,1,-1 fails on keepAlive alone.
    const Case cases[] = {
        {0, 1, 0, VASK_ERR_INVALID}, {2, 1, 0, VASK_ERR_INVALID},  {1, 1, -1, VASK_ERR_INVALID},
        {1, 0, 0, VASK_ERR_INVALID}, {-1, 1, 0, VASK_ERR_INVALID}, {1, 1, 0, VASK_OK},
        {2, 2, 0, VASK_OK},          {1, 4, 30000, VASK_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.core << "," << c.max << "," << c.keepAlive);
        // Queue and factory are declared before the executor, so they are destroyed after it: its
        // destructor may still call the queue.
        TestQueue queue;
        TestFactory factory;
        VaskThreadPoolExecutor executor(queue, factory, nullptr);
        EXPECT_EQ(c.expected, executor.Start(c.core, c.max, c.keepAlive));
        if (c.expected == VASK_OK) {
            EXPECT_EQ(VaskThreadPoolExecutor::STATE_RUNNING, executor.GetState());
            EXPECT_EQ(c.core, factory.created.load()); // only the core threads
            EXPECT_EQ(c.max, executor.GetMaximumPoolSize());
            EXPECT_EQ(c.keepAlive, executor.GetKeepAlive());
        } else {
            EXPECT_EQ(VaskThreadPoolExecutor::STATE_STOPPED, executor.GetState());
            EXPECT_EQ(0, factory.created.load());
        }
        PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
        EXPECT_EQ(VaskThreadPoolExecutor::STATE_STOPPED, executor.GetState());
    }
}

TEST(VaskThreadPoolExecutorTest, StartWhileRunningKeepsItRunning)
{
    TestQueue queue;
    TestFactory factory;
    VaskThreadPoolExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));
    // Refused before another thread is made, as created stays at 1, and the task below shows that
    // the first worker still serves the queue.
    EXPECT_EQ(VASK_ERR_STATE, executor.Start(1, 1, 0));
    EXPECT_EQ(1, factory.created.load());

    CountingTask task;
    executor.Execute(&task);
    EXPECT_TRUE(PirlWaitUntil([&] { return task.runs.load() == 1; }, 10000));
    // Stopped here and not by the destructor, because task is declared after the executor and
    // would be destroyed first, while a worker could still hold its address.
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
}

TEST(VaskThreadPoolExecutorTest, FailedStartUndoesEverything)
{
    struct Case {
        const char* name;
        int failAt, preStartAt, expected;
    };
    const Case cases[] = {
        {"factory gives no first thread", 0, -1, VASK_ERR_CREATE},
        {"factory gives no third thread", 2, -1, VASK_ERR_CREATE},
        // Threads start from the last to the first: the two after it already run and
        // must be stopped and joined.
        {"first thread fails to start", -1, 0, VASK_ERR_STATE},
        {"last thread fails to start", -1, 2, VASK_ERR_STATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestQueue queue;
        TestFactory factory;
        factory.failAt = c.failAt;
        factory.preStartAt = c.preStartAt;
        VaskThreadPoolExecutor executor(queue, factory, nullptr);
        int rc = -1;
        // Undoing a half-done Start joins threads, so a mistake there would show as a hang; the
        // time limit turns it into a failure.
        PirlRunWithin(10000, "Start", [&] { rc = executor.Start(3, 3, 0); });
        EXPECT_EQ(c.expected, rc);
        EXPECT_EQ(VaskThreadPoolExecutor::STATE_STOPPED, executor.GetState());

        // Nothing is left behind: a task offered now waits in the queue, and a later Start
        // with a working factory runs it.
        CountingTask task;
        executor.Execute(&task);
        factory.failAt = factory.preStartAt = -1;
        ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));
        EXPECT_TRUE(PirlWaitUntil([&] { return task.runs.load() == 1; }, 10000));
        PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
    }
}

TEST(VaskThreadPoolExecutorTest, RunsTasksOnAllCoreThreadsWithHooks)
{
    TestQueue queue;
    TestFactory factory;
    RecordingExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(2, 2, 0));

    PirlLatch gate;
    CountingTask a(&gate), b(&gate);
    executor.Execute(&a);
    executor.Execute(&b);
    // Both run at once: each waits on the same gate.
    EXPECT_TRUE(a.started.Wait(10000));
    // A single worker would fail this wait: it would still be at the gate with a, and the gate
    // opens only afterwards.
    EXPECT_TRUE(b.started.Wait(10000));
    gate.Open();
    // Waits for the four hook calls, not for runs, because AfterExecute comes after the run has
    // been counted.
    EXPECT_TRUE(PirlWaitUntil([&] { return executor.Events().size() == 4; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });

    auto events = executor.Events();
    for (CountingTask* t : {&a, &b}) {
        EXPECT_EQ(1, t->runs.load());
        // Positions in the event list, -1 if missing. For the order B a, B b, A b, A a, task a
        // gets 0 and 3 and b gets 1 and 2; other interleavings pass too as long as each task's own
        // pair is in order.
        int before = -1, after = -1;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].second == t) {
                (events[i].first == 'B' ? before : after) = static_cast<int>(i);
            }
        }
        EXPECT_LT(before, after);
        EXPECT_GE(before, 0);
    }
    EXPECT_FALSE(a.destroyed); // the executor never deletes tasks
}

TEST(VaskThreadPoolExecutorTest, StopWakesAWorkerBlockedInTake)
{
    TestQueue queue;
    TestFactory factory;
    VaskThreadPoolExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(2, 2, 0));
    // Both must be inside Take first, or Stop could finish without having to wake anyone.
    ASSERT_TRUE(PirlWaitUntil([&] { return queue.waiters.load() == 2; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
    EXPECT_EQ(1, queue.releaseCalls.load());
    EXPECT_EQ(0, queue.waiters.load());
    EXPECT_EQ(VaskThreadPoolExecutor::STATE_STOPPED, executor.GetState());

    // Stop again, and on a stopped executor, does nothing.
    PirlRunWithin(10000, "second Stop", [&] { executor.Stop(true); });
    EXPECT_EQ(1, queue.releaseCalls.load());

    // A stopped executor starts again.
    ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));
    CountingTask task;
    executor.Execute(&task);
    EXPECT_TRUE(PirlWaitUntil([&] { return task.runs.load() == 1; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
}

TEST(VaskThreadPoolExecutorTest, TaskHandedOutAfterStopPassesBothHooksWithoutRun)
{
    TestQueue queue;
    // Together these leave the task in the queue while the worker waits, then let Take return it
    // on release, when the executor is already stopping.
    queue.holdBack = true;
    queue.handOutOnRelease = true;
    TestFactory factory;
    RecordingExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));

    CountingTask task;
    executor.Execute(&task);
    ASSERT_TRUE(PirlWaitUntil([&] { return queue.waiters.load() == 1; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });

    // Run is skipped but the hooks still come as a pair, so a subclass that disposes of tasks in
    // them also gets one that never ran.
    EXPECT_EQ(0, task.runs.load());
    auto events = executor.Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ('B', events[0].first);
    EXPECT_EQ('A', events[1].first);
    EXPECT_EQ(&task, events[0].second);
    EXPECT_EQ(&task, events[1].second);
}

TEST(VaskThreadPoolExecutorTest, QueuedTasksStayQueuedAfterStop)
{
    TestQueue queue;
    // Without handOutOnRelease the released workers get null, so the three tasks remain in the
    // deque.
    queue.holdBack = true;
    TestFactory factory;
    RecordingExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(2, 2, 0));
    CountingTask tasks[3];
    for (CountingTask& t : tasks) {
        executor.Execute(&t);
    }
    ASSERT_TRUE(PirlWaitUntil([&] { return queue.waiters.load() == 2; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });

    EXPECT_EQ(3, queue.Size());
    EXPECT_TRUE(executor.Events().empty());
    for (CountingTask& t : tasks) {
        EXPECT_EQ(0, t.runs.load());
        EXPECT_FALSE(t.destroyed);
    }
    // Remove still reaches the queue while stopped.
    EXPECT_TRUE(executor.Remove(&tasks[1]));
    EXPECT_FALSE(executor.Remove(&tasks[1]));
    EXPECT_FALSE(executor.Remove(nullptr));
    EXPECT_EQ(2, queue.Size());
}

TEST(VaskThreadPoolExecutorTest, RefusedTaskWithoutListenerIsNeitherRunNorDeleted)
{
    TestQueue queue;
    TestFactory factory;
    VaskThreadPoolExecutor executor(queue, factory, nullptr);
    ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));
    queue.refuse = true;
    CountingTask* task = new CountingTask;
    executor.Execute(task);
    executor.Execute(nullptr); // nothing at all
    queue.refuse = false;
    // A task queued afterwards runs, so the refused one would have run by then if queued.
    CountingTask marker;
    executor.Execute(&marker);
    EXPECT_TRUE(PirlWaitUntil([&] { return marker.runs.load() == 1; }, 10000));
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
    EXPECT_EQ(0, task->runs.load());
    EXPECT_FALSE(task->destroyed);
    delete task; // still the caller's
}

// Calls back into the executor: possible only because the mutex is released first.
class RemovingListener : public VaskRejectedExecutionListener
{
  public:
    void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor& executor) override
    {
        rejected.push_back(task);
        executors.push_back(&executor);
        removedOther = executor.Remove(other);
        // Goes back into Execute while the queue still refuses; a null task is dropped without
        // another rejection, so this does not recurse.
        executor.Execute(nullptr);
    }
    VaskThreadRunnable* other = nullptr;
    bool removedOther = false;
    std::vector<VaskThreadRunnable*> rejected;
    std::vector<VaskThreadPoolExecutor*> executors;
};

TEST(VaskThreadPoolExecutorTest, ListenerRunsAfterTheMutexIsReleased)
{
    TestQueue queue;
    // Keeps the worker from taking queued, which the listener has to find still in the queue.
    queue.holdBack = true;
    TestFactory factory;
    RemovingListener listener;
    VaskThreadPoolExecutor executor(queue, factory, &listener);
    ASSERT_EQ(VASK_OK, executor.Start(1, 1, 0));

    CountingTask queued, refused;
    executor.Execute(&queued);
    listener.other = &queued;
    queue.refuse = true;
    PirlRunWithin(10000, "Execute with a listener that calls Remove", [&] { executor.Execute(&refused); });
    ASSERT_EQ(1u, listener.rejected.size());
    EXPECT_EQ(&refused, listener.rejected[0]);
    EXPECT_EQ(&executor, listener.executors[0]);
    EXPECT_TRUE(listener.removedOther);
    EXPECT_EQ(0, queue.Size());
    PirlRunWithin(10000, "Stop", [&] { executor.Stop(false); });
}

TEST(VaskThreadPoolExecutorTest, DestructorStopsARunningExecutor)
{
    TestQueue queue;
    TestFactory factory;
    PirlRunWithin(10000, "destructor", [&] {
        VaskThreadPoolExecutor executor(queue, factory, nullptr);
        // A failed ASSERT returns from the lambda alone, and the executor is still destroyed on
        // the way out.
        ASSERT_EQ(VASK_OK, executor.Start(2, 2, 0));
        // The destructor has to wake blocked workers, so it must not run before both wait.
        ASSERT_TRUE(PirlWaitUntil([&] { return queue.waiters.load() == 2; }, 10000));
    });
    EXPECT_EQ(0, queue.waiters.load());
}

TEST(VaskThreadFactoryTest, StackSizeAndPriority)
{
    struct Case {
        int stackSize, priority, expectedStack, expectedPriority;
    };
    // -1 stands for the default, separately for each value; other values pass unchanged, as -2
    // does for the stack size and 0 for the priority.
    const Case cases[] = {
        {-1, -1, 1048576, 127},
        {-2, 0, -2, 0},
        {65536, 10, 65536, 10},
        {-1, 5, 1048576, 5},
    };
    for (const Case& c : cases) {
        VaskThreadFactoryImpl factory(c.stackSize, c.priority);
        EXPECT_EQ(c.expectedStack, factory.GetStackSize());
        EXPECT_EQ(c.expectedPriority, factory.GetPriority());
        CountingTask task;
        VaskThread* thread = factory.CreateThread(&task);
        ASSERT_NE(nullptr, thread);
        EXPECT_EQ(c.expectedStack, thread->GetStackSize());
        EXPECT_EQ(c.expectedPriority, thread->GetPriority());
        EXPECT_FALSE(thread->IsStarted());
        // Bound to the runnable.
        ASSERT_EQ(VASK_OK, thread->Start());
        EXPECT_EQ(VASK_OK, thread->Join(nullptr));
        EXPECT_EQ(1, task.runs.load());
        // The factory gives the thread away: the caller starts, joins and deletes it.
        delete thread;
    }
}

} // namespace
