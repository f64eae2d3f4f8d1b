// Tests of the worker pool, its rendezvous channel and its intrusive list, with a worker
// factory that counts what it makes and jobs that the tests hold on latches.
#include "VaskThreadPool.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "VaskStatus.h"

namespace
{

// A job: the worker runs it once; it may wait on a gate and may ask to end its thread.
struct Job {
    explicit Job(PirlLatch* gate = nullptr, int result = 0) : gate(gate), result(result) {}
    PirlLatch* gate;
    int result;
    PirlLatch started;
    std::atomic<int> runs{0};
    std::atomic<int> worker{-1}; // number of the worker that ran it
};

class TestWorker : public VaskThreadPoolWorker
{
  public:
    explicit TestWorker(int number) : number(number) {}
    int WorkerMain(void* arg) override
    {
        Job* job = static_cast<Job*>(arg);
        const int result = job->result; // the job may be gone once its run is counted
        job->worker = number;
        job->started.Open();
        if (job->gate != nullptr) {
            job->gate->Wait(10000);
        }
        ++jobs;
        ++job->runs;
        return result;
    }
    void Stop(bool now) override
    {
        ++stops;
        stopFlag = now;
    }

    const int number;
    std::atomic<int> jobs{0};
    std::atomic<int> stops{0};
    std::atomic<bool> stopFlag{false};
};

class TestFactory : public VaskThreadPoolWorkerFactory
{
  public:
    VaskThreadPoolWorker* CreateWorker() override
    {
        int number;
        {
            std::lock_guard<std::mutex> lock(mutex);
            number = created++;
            createdAt.push_back(PirlNowMs());
            destroyedAt.push_back(-1);
            ranJob.push_back(false);
        }
        if (onCreate) {
            onCreate(number);
        }
        return new TestWorker(number);
    }
    void DestroyWorker(VaskThreadPoolWorker* worker) override
    {
        TestWorker* w = static_cast<TestWorker*>(worker);
        {
            std::lock_guard<std::mutex> lock(mutex);
            destroyedAt[w->number] = PirlNowMs();
            ranJob[w->number] = w->jobs.load() > 0;
            stopCalls += w->stops.load();
            lastStopFlag = w->stopFlag.load();
            ++destroyed;
        }
        delete w;
    }

    std::mutex mutex;
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    int stopCalls = 0;
    bool lastStopFlag = false;
    std::function<void(int)> onCreate; // called as each worker is made
    std::vector<int64_t> createdAt, destroyedAt;
    std::vector<bool> ranJob;
};

int ThreadsOfProcess()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            count += e->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

// Right after Start a core thread may not wait yet, and a job would then get an extra thread.
void WaitForIdleThreads(VaskThreadPool& pool, int count)
{
    ASSERT_TRUE(PirlWaitUntil([&] { return pool.GetWaitingThreadCount() == count; }, 10000));
}

void StopAndJoin(VaskThreadPool& pool, bool now = false)
{
    PirlRunWithin(15000, "Stop and Join", [&] {
        pool.Stop(now);
        pool.Join();
    });
}

// ---- the channel ----

TEST(VaskThreadSyncChannelTest, SendWithoutWaitingReceiverTimesOutAtOnce)
{
    vaskThreadSyncChannel channel(0);
    ASSERT_TRUE(channel.IsValid());
    int item = 1;
    int64_t start = PirlNowMs();
    EXPECT_EQ(VASK_ERR_TIMEOUT, channel.Send(&item, 0));
    EXPECT_LT(PirlNowMs() - start, 1000);
    void* got = &item;
    EXPECT_EQ(VASK_ERR_TIMEOUT, channel.Receive(&got, 0)); // the slot stayed empty
    EXPECT_EQ(VASK_ERR_INVALID, channel.Receive(nullptr, 0));
}

TEST(VaskThreadSyncChannelTest, HandsOverToAWaitingReceiver)
{
    vaskThreadSyncChannel channel;
    int item = 7;
    void* got = nullptr;
    std::atomic<int> rc{-1};
    std::thread receiver([&] { rc = channel.Receive(&got, 10000); });
    int sent = -1;
    PirlRunWithin(10000, "Send", [&] {
        // Time-out 0 needs the receiver inside its wait first.
        while ((sent = channel.Send(&item, 0)) == VASK_ERR_TIMEOUT) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    receiver.join();
    EXPECT_EQ(VASK_OK, sent);
    EXPECT_EQ(VASK_OK, rc.load());
    EXPECT_EQ(&item, got);
}

TEST(VaskThreadSyncChannelTest, ShutdownGivesEveryWaiterItsCode)
{
    vaskThreadSyncChannel channel;
    int first = 1, second = 2;
    std::atomic<int> firstRc{-1}, secondRc{-1};
    // The first sender puts its item and waits for a taker; the second waits for the slot.
    std::thread a([&] { firstRc = channel.Send(&first, -1); });
    ASSERT_TRUE(PirlWaitUntil([&] { return channel.IsItemPending(); }, 10000));
    // Whether or not it is inside its wait yet, the second sender never puts its item.
    std::thread b([&] { secondRc = channel.Send(&second, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PirlRunWithin(10000, "Shutdown wakes the senders", [&] {
        channel.Shutdown();
        a.join();
        b.join();
    });
    EXPECT_EQ(VASK_ERR_CREATE, firstRc.load());     // put, never taken
    EXPECT_EQ(VASK_ERR_CANCELLED, secondRc.load()); // never put
    void* got = nullptr;
    EXPECT_EQ(VASK_ERR_CANCELLED, channel.Receive(&got, -1));
    EXPECT_EQ(VASK_ERR_CANCELLED, channel.Receive(&got, 0));
    EXPECT_EQ(nullptr, got);
    EXPECT_EQ(VASK_ERR_CANCELLED, channel.Send(&first, 0));
}

TEST(VaskThreadSyncChannelTest, PositiveTimeOutLimitsOnlyTheWaitForTheSlot)
{
    vaskThreadSyncChannel channel;
    int first = 1, second = 2;
    std::atomic<int> firstRc{-1};
    std::thread a([&] { firstRc = channel.Send(&first, 50); }); // slot free: waits for a taker
    ASSERT_TRUE(PirlWaitUntil([&] { return channel.IsItemPending(); }, 10000));
    // The slot is held by the first item: the second sender gives up after its time-out.
    int64_t start = PirlNowMs();
    EXPECT_EQ(VASK_ERR_TIMEOUT, channel.Send(&second, 100));
    EXPECT_GE(PirlNowMs() - start, 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(-1, firstRc.load()); // still waiting, past its own 50 ms
    void* got = nullptr;
    EXPECT_EQ(VASK_OK, channel.Receive(&got, 1000));
    EXPECT_EQ(&first, got);
    PirlRunWithin(10000, "first sender", [&] { a.join(); });
    EXPECT_EQ(VASK_OK, firstRc.load());
}

// Wakes every waiter of the channel at random moments until stopped.
class SpuriousWaker
{
  public:
    explicit SpuriousWaker(vaskThreadSyncChannel& channel)
        : thread_([this, &channel] {
              std::mt19937 random(12345);
              while (!stop_.load()) {
                  channel.InjectSpuriousWakeUp();
                  std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
              }
          })
    {
    }
    ~SpuriousWaker()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(VaskThreadSyncChannelTest, SpuriousWakeUpsNeverEndASendWithItsItemPending)
{
    vaskThreadSyncChannel channel;
    SpuriousWaker waker(channel);
    int item = 1;
    std::atomic<int> rc{-1};
    std::thread sender([&] { rc = channel.Send(&item, -1); });
    ASSERT_TRUE(PirlWaitUntil([&] { return channel.IsItemPending(); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(-1, rc.load()) << "Send returned while its item was still in the slot";
    void* got = nullptr;
    EXPECT_EQ(VASK_OK, channel.Receive(&got, 5000));
    EXPECT_EQ(&item, got);
    PirlRunWithin(10000, "sender", [&] { sender.join(); });
    EXPECT_EQ(VASK_OK, rc.load());
}

TEST(VaskThreadSyncChannelTest, SpuriousWakeUpsDoNotStretchAReceiveTimeOut)
{
    vaskThreadSyncChannel channel;
    SpuriousWaker waker(channel);
    void* got = nullptr;
    int rc = -1;
    int64_t start = PirlNowMs();
    PirlRunWithin(10000, "Receive(300)", [&] { rc = channel.Receive(&got, 300); });
    int64_t elapsed = PirlNowMs() - start;
    EXPECT_EQ(VASK_ERR_TIMEOUT, rc);
    EXPECT_GE(elapsed, 295);
    EXPECT_LT(elapsed, 5000); // a wait restarted on each wake-up would never end
}

// Senders and receivers race under random wake-ups and a shutdown in the middle. Each item
// is either taken exactly once and its Send gave 0, or never taken and its Send failed.
TEST(VaskThreadSyncChannelTest, EveryItemIsDeliveredOnceOrStaysTheSenders)
{
    vaskThreadSyncChannel channel;
    const int kPerSender = 400;
    std::vector<int> items(2 * kPerSender);
    std::vector<std::atomic<int>> sendRc(items.size());
    std::vector<std::atomic<int>> taken(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<int>(i);
        sendRc[i] = -1;
        taken[i] = 0;
    }
    std::atomic<bool> stopReceivers{false};
    {
        SpuriousWaker waker(channel);
        std::vector<std::thread> threads;
        for (int s = 0; s < 2; ++s) {
            threads.emplace_back([&, s] {
                for (int k = 0; k < kPerSender; ++k) {
                    int i = s * kPerSender + k;
                    sendRc[i] = channel.Send(&items[i], (k % 3) - 1); // -1, 0 and 1 ms in turn
                }
            });
        }
        for (int r = 0; r < 3; ++r) {
            threads.emplace_back([&, r] {
                std::mt19937 random(r);
                while (!stopReceivers.load()) {
                    void* got = nullptr;
                    int rc = channel.Receive(&got, static_cast<int>(random() % 3));
                    if (rc == VASK_OK) {
                        ++taken[static_cast<int*>(got) - items.data()];
                    } else if (rc == VASK_ERR_CANCELLED) {
                        return;
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        channel.Shutdown();
        PirlRunWithin(15000, "senders and receivers", [&] {
            stopReceivers = true;
            for (std::thread& t : threads) {
                t.join();
            }
        });
    }
    int delivered = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        int rc = sendRc[i].load();
        ASSERT_NE(-1, rc);
        if (rc == VASK_OK) {
            EXPECT_EQ(1, taken[i].load());
            ++delivered;
        } else {
            EXPECT_TRUE(rc == VASK_ERR_TIMEOUT || rc == VASK_ERR_CANCELLED || rc == VASK_ERR_CREATE) << rc;
            EXPECT_EQ(0, taken[i].load()) << "an item whose Send failed was delivered";
        }
    }
    EXPECT_GT(delivered, 0);
}

// ---- the list ----

TEST(VaskThreadListTest, NodesAndValues)
{
    vaskThreadList list;
    vaskThreadListNode a, b, c;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetFrontNode());
    EXPECT_EQ(nullptr, list.PopBackNode());
    EXPECT_TRUE(list.PushBackNode(&b));
    EXPECT_TRUE(list.PushFrontNode(&a));
    EXPECT_TRUE(list.PushBackNode(&c));
    EXPECT_FALSE(list.PushBackNode(nullptr));
    EXPECT_EQ(3u, list.GetSize());
    EXPECT_EQ(&a, list.GetFrontNode());
    EXPECT_EQ(&c, list.GetBackNode());
    // Circular through the sentinel.
    EXPECT_EQ(list.GetListEnd(), c.GetNext());
    EXPECT_EQ(list.GetListEnd(), a.GetPrev());
    EXPECT_EQ(&a, list.GetListEnd()->GetNext());

    vaskThreadListNode stranger;
    EXPECT_FALSE(list.RemoveNode(&stranger));
    EXPECT_FALSE(list.RemoveNode(list.GetListEnd()));
    EXPECT_TRUE(list.RemoveNode(&b));
    EXPECT_FALSE(list.RemoveNode(&b));
    EXPECT_EQ(&c, a.GetNext());
    EXPECT_EQ(&a, list.PopFrontNode());
    EXPECT_EQ(&c, list.PopBackNode());
    EXPECT_TRUE(list.IsEmpty());

    int x = 1, y = 2, z = 3;
    EXPECT_TRUE(list.PushBack(&y));
    EXPECT_TRUE(list.PushFront(&x));
    EXPECT_TRUE(list.PushBack(&z));
    EXPECT_EQ(&x, list.GetFront());
    EXPECT_EQ(&z, list.GetBack());
    EXPECT_EQ(&y, list.GetNext(&x));
    EXPECT_EQ(nullptr, list.GetNext(&z));
    EXPECT_EQ(&x, list.GetPrev(&y));
    EXPECT_EQ(nullptr, list.GetPrev(&x));
    int absent = 0;
    EXPECT_EQ(nullptr, list.GetNext(&absent));
    EXPECT_FALSE(list.Remove(&absent));
    EXPECT_TRUE(list.Remove(&y));
    EXPECT_EQ(&z, list.GetNext(&x));
    EXPECT_EQ(&z, list.PopBack());
    EXPECT_EQ(&x, list.PopFront());
    EXPECT_EQ(nullptr, list.PopFront());
    EXPECT_TRUE(list.PushBack(&x));
    list.Clear(); // frees its entries
    EXPECT_EQ(0u, list.GetSize());
    EXPECT_EQ(nullptr, list.GetFront());
}

// ---- the pool ----

TEST(VaskThreadPoolTest, StartAndExecuteStates)
{
    VaskThreadPool pool;
    int job = 0;
    EXPECT_EQ(VASK_ERR_STATE, pool.Execute(&job, 100));
    EXPECT_EQ(VASK_ERR_STATE, pool.Start(1, 1, -1, 1048576, 127)); // no factory
    EXPECT_EQ(0u, pool.GetThreadCount());
    pool.Join(); // harmless while stopped
    pool.Stop(false);

    TestFactory factory;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(2, 4, -1, 65536, 127));
    EXPECT_EQ(VASK_ERR_STATE, pool.Start(2, 4, -1, 65536, 127));
    EXPECT_EQ(2u, pool.GetThreadCount());
    EXPECT_EQ(65536, pool.GetThreadStackSize());
    EXPECT_EQ(2, factory.created.load()); // workers made with their threads
    StopAndJoin(pool);
    EXPECT_EQ(0u, pool.GetThreadCount());
    EXPECT_EQ(2, factory.destroyed.load());
    EXPECT_EQ(VASK_ERR_STATE, pool.Execute(&job, 100));

    // Stopped again, so it starts again.
    ASSERT_EQ(VASK_OK, pool.Start(1, 1, -1, 65536, 127));
    Job j;
    EXPECT_EQ(VASK_OK, pool.Execute(&j, 1000));
    EXPECT_TRUE(PirlWaitUntil([&] { return j.runs.load() == 1; }, 10000));
    StopAndJoin(pool);
    EXPECT_EQ(factory.created.load(), factory.destroyed.load());
}

TEST(VaskThreadPoolTest, LazyWorkersAreMadeAtTheFirstJob)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, false);
    ASSERT_EQ(VASK_OK, pool.Start(2, 2, -1, 65536, 127));
    EXPECT_EQ(0, factory.created.load());
    PirlLatch gate;
    Job busy(&gate);
    ASSERT_EQ(VASK_OK, pool.Execute(&busy, 1000));
    ASSERT_TRUE(busy.started.Wait(10000));
    EXPECT_EQ(1, factory.created.load());
    // Stop reaches the worker made lazily, and the idle thread ends without one.
    PirlRunWithin(10000, "Stop", [&] { pool.Stop(true); });
    gate.Open();
    PirlRunWithin(10000, "Join", [&] { pool.Join(); });
    EXPECT_EQ(1, factory.destroyed.load());
    EXPECT_EQ(1, factory.stopCalls);
}

// The owner's Stop comes while a thread that has just taken its job is making its worker, so
// Stop finds no worker to tell; the worker must still be told, with Stop's flag.
TEST(VaskThreadPoolTest, StopReachesAWorkerMadeLazilyMeanwhile)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, false);
    ASSERT_EQ(VASK_OK, pool.Start(1, 1, -1, 65536, 127));
    WaitForIdleThreads(pool, 1);
    factory.onCreate = [&](int) {
        std::thread owner([&] { pool.Stop(true); });
        owner.join();
    };
    PirlLatch gate;
    Job job(&gate);
    ASSERT_EQ(VASK_OK, pool.Execute(&job, 1000));
    ASSERT_TRUE(job.started.Wait(10000));
    gate.Open();
    PirlRunWithin(10000, "Join", [&] { pool.Join(); });
    EXPECT_EQ(1, job.runs.load());
    std::lock_guard<std::mutex> lock(factory.mutex);
    EXPECT_EQ(1, factory.destroyed.load());
    EXPECT_EQ(1, factory.stopCalls);
    EXPECT_TRUE(factory.lastStopFlag);
}

TEST(VaskThreadPoolTest, ExtraThreadForASecondJobEndsAfterItsIdleTime)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(1, 5, 200, 65536, 127));
    WaitForIdleThreads(pool, 1);

    PirlLatch gate;
    Job first(&gate), second(&gate);
    ASSERT_EQ(VASK_OK, pool.Execute(&first, 1000));
    ASSERT_TRUE(first.started.Wait(10000));
    EXPECT_EQ(1u, pool.GetThreadCount());
    ASSERT_EQ(VASK_OK, pool.Execute(&second, 1000));
    ASSERT_TRUE(second.started.Wait(10000));
    EXPECT_EQ(2u, pool.GetThreadCount());
    EXPECT_NE(first.worker.load(), second.worker.load());
    gate.Open();

    // The extra thread ends on its own; the core thread stays.
    EXPECT_TRUE(PirlWaitUntil([&] { return pool.GetThreadCount() == 1; }, 10000));
    EXPECT_TRUE(PirlWaitUntil([&] { return factory.destroyed.load() == 1; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1u, pool.GetThreadCount());
    StopAndJoin(pool);
    EXPECT_EQ(2, factory.destroyed.load());
}

TEST(VaskThreadPoolTest, FirstWaitIsAtLeast100Ms)
{
    struct Case {
        int idleMs, firstWaitMs;
    };
    const Case cases[] = {{-1, -1}, {-5, -1}, {0, 100}, {20, 100}, {100, 100}, {250, 250}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.firstWaitMs, VaskThreadPool::FirstWaitMs(c.idleMs)) << c.idleMs;
    }
}

// An extra thread with an idle time of 20 ms that took its job ends about 20 ms after it,
// not 100 ms: only the first wait is raised.
TEST(VaskThreadPoolTest, LaterWaitsUseTheIdleTime)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(1, 2, 20, 65536, 127));
    WaitForIdleThreads(pool, 1);
    PirlLatch gate;
    Job busy(&gate), quick;
    ASSERT_EQ(VASK_OK, pool.Execute(&busy, 1000));
    ASSERT_TRUE(busy.started.Wait(10000));
    ASSERT_EQ(VASK_OK, pool.Execute(&quick, 1000));
    ASSERT_TRUE(PirlWaitUntil([&] { return factory.destroyed.load() == 1; }, 10000));
    {
        std::lock_guard<std::mutex> lock(factory.mutex);
        EXPECT_TRUE(factory.ranJob[1]);
        EXPECT_GE(factory.destroyedAt[1] - factory.createdAt[1], 20);
    }
    gate.Open();
    StopAndJoin(pool);
}

TEST(VaskThreadPoolTest, ExecuteBlocksWhileEveryThreadIsBusy)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(1, 2, -1, 65536, 127));
    WaitForIdleThreads(pool, 1);
    PirlLatch gateA, gateB;
    Job a(&gateA), b(&gateB), c;
    ASSERT_EQ(VASK_OK, pool.Execute(&a, 1000));
    ASSERT_EQ(VASK_OK, pool.Execute(&b, 1000));
    ASSERT_TRUE(a.started.Wait(10000));
    ASSERT_TRUE(b.started.Wait(10000));

    std::atomic<int> rc{-1};
    std::thread executor([&] { rc = pool.Execute(&c, 50); }); // the slot is free: 50 ms do not apply
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(-1, rc.load());
    EXPECT_EQ(2u, pool.GetThreadCount());
    EXPECT_EQ(0, c.runs.load());
    gateB.Open();
    PirlRunWithin(10000, "Execute", [&] { executor.join(); });
    EXPECT_EQ(VASK_OK, rc.load());
    EXPECT_TRUE(c.started.Wait(10000));
    EXPECT_EQ(b.worker.load(), c.worker.load());
    gateA.Open();
    StopAndJoin(pool);
}

TEST(VaskThreadPoolTest, ShutdownWithAJobPendingReturnsItUndelivered)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(1, 1, -1, 65536, 127));
    PirlLatch gate;
    Job busy(&gate), pending;
    ASSERT_EQ(VASK_OK, pool.Execute(&busy, 1000));
    ASSERT_TRUE(busy.started.Wait(10000));

    std::atomic<int> rc{-1};
    std::thread executor([&] { rc = pool.Execute(&pending, 1000); });
    ASSERT_TRUE(PirlWaitUntil([&] { return pool.IsJobPending(); }, 10000));
    EXPECT_EQ(-1, rc.load());
    PirlRunWithin(10000, "Stop", [&] { pool.Stop(false); });
    PirlRunWithin(10000, "Execute", [&] { executor.join(); });
    EXPECT_EQ(VASK_ERR_CREATE, rc.load());
    gate.Open(); // the busy worker comes back and finds the channel shut
    PirlRunWithin(10000, "Join", [&] { pool.Join(); });
    EXPECT_EQ(0, pending.runs.load());
    EXPECT_EQ(1, busy.runs.load());
    std::lock_guard<std::mutex> lock(factory.mutex);
    EXPECT_EQ(1, factory.stopCalls); // the busy worker was told, with the flag
}

TEST(VaskThreadPoolTest, WorkerThatAsksToEndIsReplacedOnTheNextJob)
{
    TestFactory factory;
    VaskThreadPool pool;
    pool.SetWorkerFactory(&factory, true);
    ASSERT_EQ(VASK_OK, pool.Start(1, 1, -1, 65536, 127));
    Job last(nullptr, 1);
    ASSERT_EQ(VASK_OK, pool.Execute(&last, 1000));
    ASSERT_TRUE(PirlWaitUntil([&] { return pool.GetThreadCount() == 0; }, 10000));
    Job next;
    ASSERT_EQ(VASK_OK, pool.Execute(&next, 1000));
    EXPECT_TRUE(next.started.Wait(10000));
    EXPECT_NE(last.worker.load(), next.worker.load());
    EXPECT_EQ(1u, pool.GetThreadCount());
    StopAndJoin(pool);
    EXPECT_EQ(2, factory.destroyed.load());
}

// Many extra threads come and go: every worker made is given back, and once Join returned
// no pool thread is left in the process.
TEST(VaskThreadPoolTest, EndedThreadsAreReapedAndJoined)
{
    const int baseline = ThreadsOfProcess();
    TestFactory factory;
    {
        VaskThreadPool pool;
        pool.SetWorkerFactory(&factory, false);
        // A thread that ran its job but has not left yet still counts as live. With the
        // maximum reached by such threads a job would wait for one held on the gate, so the
        // maximum leaves room for the threads of earlier rounds that are still ending.
        ASSERT_EQ(VASK_OK, pool.Start(0, 16, 0, 65536, 127));
        for (int round = 0; round < 20; ++round) {
            PirlLatch gate;
            Job jobs[3] = {Job(&gate), Job(&gate), Job(&gate)};
            int rc[3] = {-1, -1, -1};
            PirlRunWithin(10000, "Execute", [&] {
                for (int i = 0; i < 3; ++i) {
                    rc[i] = pool.Execute(&jobs[i], 1000);
                }
            });
            for (int r : rc) {
                ASSERT_EQ(VASK_OK, r);
            }
            gate.Open();
            for (Job& j : jobs) {
                ASSERT_TRUE(PirlWaitUntil([&] { return j.runs.load() == 1; }, 10000));
            }
            if (round % 5 == 4) {
                // Let them end by idleness so the next ones reap them.
                ASSERT_TRUE(PirlWaitUntil([&] { return pool.GetThreadCount() == 0; }, 10000));
            }
        }
        StopAndJoin(pool);
        EXPECT_EQ(0u, pool.GetThreadCount());
        // A joined thread can linger in /proc for a moment (under an emulator, the host thread
        // ends after the guest's), and the baseline may hold one of an earlier test's.
        EXPECT_TRUE(PirlWaitUntil([&] { return ThreadsOfProcess() <= baseline; }, 5000))
            << "threads: " << ThreadsOfProcess() << ", before: " << baseline;
    }
    EXPECT_GT(factory.created.load(), 3);
    EXPECT_EQ(factory.created.load(), factory.destroyed.load());
}

TEST(VaskThreadPoolTest, DestructorStopsAndJoins)
{
    TestFactory factory;
    PirlLatch gate;
    Job busy(&gate);
    std::thread opener([&] {
        busy.started.Wait(10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    PirlRunWithin(15000, "destructor", [&] {
        VaskThreadPool pool;
        pool.SetWorkerFactory(&factory, true);
        ASSERT_EQ(VASK_OK, pool.Start(3, 3, -1, 65536, 127));
        ASSERT_EQ(VASK_OK, pool.Execute(&busy, 1000));
    });
    opener.join();
    EXPECT_EQ(3, factory.destroyed.load());
    std::lock_guard<std::mutex> lock(factory.mutex);
    EXPECT_GE(factory.stopCalls, 1); // at least the busy one; idle ones may have ended first
}

} // namespace
