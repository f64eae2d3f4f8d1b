// upnpTimer on the replaceable tick clock: elapsed seconds, clock failure and steps back.
#include "upnpTimer.h"

#include <gtest/gtest.h>

#include "PirlFakeClock.h"

// Measures elapsed time with a fake tick clock that the tests move by hand, so results are exact
// and nothing sleeps. Each test creates the clock, then the timer, and alternates clock changes
// with readings. GetTime gives whole seconds or one of the timer's error codes.
TEST(upnpTimerTest, ElapsedWholeSeconds)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 1000, 900000);
    upnpTimer timer;
    EXPECT_EQ(0, timer.GetTime()); // a new timer is stopped
    ASSERT_EQ(0, timer.Start());
    EXPECT_EQ(0, timer.GetTime());
    clock.AdvanceMs(2500);
    EXPECT_EQ(2, timer.GetTime()); // 1003.4 - 1000.9: the microseconds borrow a second
    clock.AdvanceMs(500);
    EXPECT_EQ(3, timer.GetTime());
    timer.Stop();
    EXPECT_EQ(0, timer.GetTime());
}

TEST(upnpTimerTest, StepBackReadsMinusThreeUntilTheClockCatchesUp)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 5000, 0);
    upnpTimer timer;
    ASSERT_EQ(0, timer.Start());
    clock.AdvanceMs(10000);
    EXPECT_EQ(10, timer.GetTime()); // recorded: 5010
    clock.AdvanceMs(-4000);
    // The clock now reads 5006, later than the start at 5000 but earlier than the recorded 5010,
    // and the recorded time decides.
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_BACK, timer.GetTime());
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_BACK, timer.Start()); // the start time stays
    clock.AdvanceMs(3999);
    // 5009.999 is still one millisecond short of 5010.
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_BACK, timer.GetTime());
    clock.AdvanceMs(1001);
    EXPECT_EQ(11, timer.GetTime()); // 5011.0 - 5000.0
}

TEST(upnpTimerTest, ClockFailure)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 100, 0);
    upnpTimer timer;
    ASSERT_EQ(0, timer.Start());
    clock.SetFailing(true);
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_FAILED, timer.GetTime()); // state unchanged
    clock.SetFailing(false);
    clock.AdvanceMs(1000);
    EXPECT_EQ(1, timer.GetTime());

    clock.SetFailing(true);
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_FAILED, timer.Start()); // now in the failed state
    clock.SetFailing(false);
    // The clock works again, but a failed Start leaves no start time to measure from; the error
    // stays until a Start succeeds.
    EXPECT_EQ(upnpTimer::TIMER_CLOCK_FAILED, timer.GetTime());
    EXPECT_EQ(0, timer.Start());
    EXPECT_EQ(0, timer.GetTime());
}

TEST(upnpTimerTest, ElapsedBeyond31BitsIsOutOfRange)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 0, 0);
    upnpTimer timer;
    ASSERT_EQ(0, timer.Start());
    clock.Set(int64_t{1} << 31, 0);
    // 2^31 seconds is one more than a 32-bit int can hold.
    EXPECT_EQ(upnpTimer::TIMER_OUT_OF_RANGE, timer.GetTime());
    ASSERT_EQ(0, timer.Start());
    // The timer restarted at 2^31, so 2^31 - 1 whole seconds have passed, the largest value that
    // fits; the 999999 microseconds are dropped.
    clock.Set((int64_t{1} << 31) + (int64_t{1} << 31) - 1, 999999);
    EXPECT_EQ(2147483647, timer.GetTime());
}
