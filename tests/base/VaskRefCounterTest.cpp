// VaskRefCounter and VaskRef: counting, Decrease blocking at 0, and the polling Wait. Timing
// checks use generous margins and only lower bounds that sleeping guarantees.
#include "VaskRefCounter.h"
#include "VaskRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "VaskStatus.h"

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long ElapsedMs(Clock::time_point since)
{
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

TEST(VaskRefCounterTest, ScopedRefsCount)
{
    VaskRefCounter counter;
    EXPECT_EQ(0u, counter.GetCount());
    {
        VaskRef a(&counter);
        VaskRef b(&counter);
        EXPECT_EQ(2u, counter.GetCount());
    }
    EXPECT_EQ(0u, counter.GetCount());
    counter.Increase();
    counter.Increase();
    counter.Decrease();
    EXPECT_EQ(1u, counter.GetCount());
}

TEST(VaskRefCounterTest, DecreaseAtZeroBlocksUntilIncrease)
{
    VaskRefCounter counter;
    std::promise<void> returned;
    std::future<void> returnedFuture = returned.get_future();
    std::thread decreaser([&] {
        counter.Decrease();
        returned.set_value();
    });
    EXPECT_EQ(std::future_status::timeout, returnedFuture.wait_for(milliseconds(150)));
    EXPECT_EQ(0u, counter.GetCount());
    counter.Increase();
    ASSERT_EQ(std::future_status::ready, returnedFuture.wait_for(milliseconds(5000)));
    decreaser.join();
    EXPECT_EQ(0u, counter.GetCount());
}

TEST(VaskRefCounterTest, WaitWithoutTimeGivesUpAtOnce)
{
    VaskRefCounter counter;
    counter.Increase();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, counter.Wait(0, 0, 60000)); // would sleep a minute if it polled
    EXPECT_LT(ElapsedMs(start), 30000);
    EXPECT_EQ(VASK_OK, counter.Wait(1, 0, 60000)); // already at the limit
    counter.Decrease();
    EXPECT_EQ(VASK_OK, counter.Wait(0, 0, 60000));
}

TEST(VaskRefCounterTest, WaitSleepsTheWholeTimeout)
{
    // 120 ms in slices of 50: 50, 50 and 20, then 2006.
    VaskRefCounter counter;
    counter.Increase();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, counter.Wait(0, 120, 50));
    long elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 118);
    EXPECT_LT(elapsed, 10000);
    counter.Decrease();
}

TEST(VaskRefCounterTest, WaitNoticesTheDropAtTheNextPoll)
{
    VaskRefCounter counter;
    counter.Increase();
    counter.Increase();
    Clock::time_point start = Clock::now();
    std::thread releaser([&] {
        std::this_thread::sleep_until(start + milliseconds(60));
        counter.Decrease();
        counter.Decrease();
    });
    // The drop comes no earlier than 60 ms, so Wait has slept at least once before it sees
    // it. (Where the polls fall depends on scheduling, so the bound is the drop, not a poll.)
    EXPECT_EQ(VASK_OK, counter.Wait(0, 20000, 50));
    long elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 60);
    EXPECT_EQ(0u, counter.GetCount());
    releaser.join();
}

TEST(VaskRefCounterTest, WaitForeverAndLimit)
{
    VaskRefCounter counter;
    for (int i = 0; i < 3; ++i) {
        counter.Increase();
    }
    std::thread releaser([&] {
        std::this_thread::sleep_for(milliseconds(30));
        counter.Decrease();
        counter.Decrease();
        std::this_thread::sleep_for(milliseconds(30));
        counter.Decrease();
    });
    EXPECT_EQ(VASK_OK, counter.Wait(1, -1, 5));
    EXPECT_LE(counter.GetCount(), 1u);
    EXPECT_EQ(VASK_OK, counter.Wait(0, -1, 5));
    releaser.join();
}

TEST(VaskRefCounterTest, ZeroIntervalStillEnds)
{
    VaskRefCounter counter;
    counter.Increase();
    EXPECT_EQ(VASK_ERR_TIMEOUT, counter.Wait(0, 20, 0));
    counter.Decrease();
}

} // namespace
