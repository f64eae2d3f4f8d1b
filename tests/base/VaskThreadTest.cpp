// VaskThread with real platform threads: start and join states, forwarding to the runnable,
// restart, and a derived thread that stops and joins in its own destructor.
#include "VaskThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "VaskStatus.h"

namespace
{

using std::chrono::milliseconds;

// Counts runs; each Run blocks until released (or a generous limit passes, so a fault fails
// the test instead of hanging it).
class GateRunnable : public VaskThreadRunnable
{
  public:
    int Run() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        runner_ = std::this_thread::get_id();
        ++runs_;
        cond_.notify_all();
        cond_.wait_for(lock, milliseconds(10000), [this] { return open_; });
        return 0;
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++stops_;
        open_ = true;
        cond_.notify_all();
    }
    void Open() { Stop(); }
    bool WaitRuns(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, milliseconds(10000), [&] { return runs_ >= n; });
    }
    int Runs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    int Stops()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stops_;
    }
    std::thread::id Runner()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return runner_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool open_ = false;
    int runs_ = 0;
    int stops_ = 0;
    std::thread::id runner_;
};

TEST(VaskThread, DefaultsAndSettings)
{
    VaskThread t;
    EXPECT_EQ(1048576, t.GetStackSize());
    EXPECT_EQ(127, t.GetPriority());
    t.SetStackSize(65536);
    t.SetPriority(5);
    EXPECT_EQ(65536, t.GetStackSize());
    EXPECT_EQ(5, t.GetPriority());
    EXPECT_FALSE(t.IsStarted());
}

TEST(VaskThread, StartAndJoinStates)
{
    GateRunnable r;
    VaskThread t(&r);
    EXPECT_EQ(VASK_ERR_STATE, t.Join(nullptr)); // not started

    ASSERT_EQ(VASK_OK, t.Start());
    ASSERT_TRUE(r.WaitRuns(1));
    EXPECT_NE(std::this_thread::get_id(), r.Runner());
    EXPECT_EQ(VASK_ERR_STATE, t.Start()); // already started, Run still running
    EXPECT_EQ(1, r.Runs());

    t.Stop(); // forwards to the runnable
    EXPECT_EQ(1, r.Stops());
    int result = 12345;
    EXPECT_EQ(VASK_OK, t.Join(&result));
    EXPECT_EQ(12345, result); // not written
    EXPECT_FALSE(t.IsStarted());
    EXPECT_EQ(VASK_ERR_STATE, t.Join(nullptr)); // the cycle ended

    // Restart after Join: Run runs once more.
    ASSERT_EQ(VASK_OK, t.Start());
    ASSERT_TRUE(r.WaitRuns(2));
    EXPECT_EQ(VASK_OK, t.Join(nullptr));
    EXPECT_EQ(2, r.Runs());
}

TEST(VaskThread, WithoutRunnableRunsNothing)
{
    VaskThread t;
    EXPECT_EQ(0, t.Run());
    t.Stop();
    ASSERT_EQ(VASK_OK, t.Start());
    EXPECT_EQ(VASK_OK, t.Join(nullptr));
}

TEST(VaskThread, DestructorJoinsAStartedThread)
{
    std::atomic<bool> finished(false);
    struct SlowRunnable : VaskThreadRunnable {
        std::atomic<bool>* finished;
        int Run() override
        {
            std::this_thread::sleep_for(milliseconds(50));
            finished->store(true);
            return 0;
        }
        void Stop() override {}
    } r;
    r.finished = &finished;
    {
        VaskThread t(&r);
        ASSERT_EQ(VASK_OK, t.Start());
    }
    EXPECT_TRUE(finished.load());
}

// The pattern for a class that overrides Run: its destructor stops and joins while its own
// members are still alive.
class TickThread : public VaskThread
{
  public:
    ~TickThread() override
    {
        Stop();
        Join(nullptr);
    }
    int Run() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++ticks_;
        cond_.notify_all();
        stoppedByStop_ = cond_.wait_for(lock, milliseconds(10000), [this] { return stop_; });
        return 0;
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        cond_.notify_all();
    }
    bool WaitTick()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, milliseconds(10000), [this] { return ticks_ > 0; });
    }
    bool StoppedByStop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stoppedByStop_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool stop_ = false;
    bool stoppedByStop_ = false;
    int ticks_ = 0;
};

TEST(VaskThread, DerivedRunIsStoppedAndJoinedByItsOwnDestructor)
{
    auto start = std::chrono::steady_clock::now();
    {
        TickThread t;
        ASSERT_EQ(VASK_OK, t.Start());
        ASSERT_TRUE(t.WaitTick());
        EXPECT_EQ(VASK_ERR_STATE, t.Start());
        t.Stop();
        ASSERT_EQ(VASK_OK, t.Join(nullptr));
        EXPECT_TRUE(t.StoppedByStop());
    }
    {
        TickThread t;
        ASSERT_EQ(VASK_OK, t.Start());
        ASSERT_TRUE(t.WaitTick());
        // Leaving the scope stops and joins before the members go away.
    }
    // Both ended through Stop, not through the 10-second guard.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

TEST(VaskThread, ManyThreadsStartAndJoin)
{
    const int kThreads = 16;
    GateRunnable r;
    VaskThread* threads[kThreads];
    for (VaskThread*& t : threads) {
        t = new VaskThread(&r);
        ASSERT_EQ(VASK_OK, t->Start());
    }
    ASSERT_TRUE(r.WaitRuns(kThreads));
    r.Open();
    for (VaskThread* t : threads) {
        EXPECT_EQ(VASK_OK, t->Join(nullptr));
        delete t;
    }
    EXPECT_EQ(kThreads, r.Runs());
}

} // namespace
