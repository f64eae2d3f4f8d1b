// VaskLockID, its scoped guard VaskLock, and VaskMutex, with real threads. Every wait on
// another thread is bounded so a deadlock fails the test instead of hanging it.
#include "VaskLock.h"
#include "VaskLockID.h"
#include "VaskMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

using std::chrono::milliseconds;
// The two bounds cost differently. A passing run leaves a kLong wait as soon as the future is
// ready, but sits out the whole of a kShort wait, because there the time-out is the expected
// result.
const milliseconds kLong(5000); // "surely done by now"
const milliseconds kShort(100); // "still blocked after this"

TEST(VaskLockTest, ReleasedByAnotherThread)
{
    VaskLockID lock;
    // Taken here and released by the releaser thread below, so this lock must not be tied to an
    // owning thread. A std::mutex used this way would be undefined behaviour.
    ASSERT_EQ(0, lock.Lock());

    std::promise<void> taken;
    std::future<void> takenFuture = taken.get_future();
    std::thread waiter([&] {
        lock.Lock(); // blocks until the other thread releases it
        taken.set_value();
    });
    EXPECT_EQ(std::future_status::timeout, takenFuture.wait_for(kShort));

    std::thread releaser([&] { EXPECT_EQ(0, lock.Unlock()); });
    releaser.join();
    ASSERT_EQ(std::future_status::ready, takenFuture.wait_for(kLong));
    waiter.join();
    // The waiter ended while still holding the lock, so this thread releases it on the waiter's
    // behalf, a second hand-over between threads.
    EXPECT_EQ(0, lock.Unlock());
}

TEST(VaskLockTest, GuardHoldsForItsScope)
{
    VaskLockID lock;
    std::atomic<bool> inside(false);
    std::promise<void> done;
    std::future<void> doneFuture = done.get_future();
    // Declared outside the block because the thread can finish only after the guard has gone;
    // joining it inside the block would deadlock.
    std::thread other;
    {
        VaskLock guard(&lock);
        other = std::thread([&] {
            VaskLock second(&lock);
            inside = true;
            done.set_value();
        });
        EXPECT_EQ(std::future_status::timeout, doneFuture.wait_for(kShort));
        EXPECT_FALSE(inside);
    }
    ASSERT_EQ(std::future_status::ready, doneFuture.wait_for(kLong));
    other.join();
    EXPECT_TRUE(inside);
}

TEST(VaskLockTest, CountersUnderEachLock)
{
    VaskLockID lockId;
    VaskMutex mutex;
    long underLockId = 0;
    long underMutex = 0;
    const int kThreads = 4;
    const int kRounds = 20000;
    std::thread threads[kThreads];
    for (std::thread& t : threads) {
        t = std::thread([&] {
            for (int i = 0; i < kRounds; ++i) {
                {
                    // The inner block drops this lock before the mutex is taken, so the two are
                    // not nested and each counter relies on its own lock alone.
                    VaskLock guard(&lockId);
                    ++underLockId;
                }
                VaskMutexGuard guard(mutex);
                ++underMutex;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // The counters are plain longs, so an update lost to a race would leave the total below 4 *
    // 20000 = 80000.
    EXPECT_EQ(kThreads * kRounds, underLockId);
    EXPECT_EQ(kThreads * kRounds, underMutex);
}

// A derived mutex sees every lock through the virtual interface.
class CountingMutex : public VaskMutex
{
  public:
    PplStatus Lock() override
    {
        ++locks;
        return VaskMutex::Lock();
    }
    PplStatus Unlock() override
    {
        ++unlocks;
        return VaskMutex::Unlock();
    }
    int locks = 0;
    int unlocks = 0;
};

TEST(VaskLockTest, MutexIsPolymorphic)
{
    CountingMutex counting;
    VaskMutex& mutex = counting;
    {
        VaskMutexGuard guard(mutex);
    }
    EXPECT_EQ(0, mutex.Lock());
    EXPECT_EQ(0, mutex.Unlock());
    // One pair comes from the guard and one from the direct calls, all made through the base
    // reference.
    EXPECT_EQ(2, counting.locks);
    EXPECT_EQ(2, counting.unlocks);
    EXPECT_NE(nullptr, counting.GetPplMutex());
}

} // namespace
