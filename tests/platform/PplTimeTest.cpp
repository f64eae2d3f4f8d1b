// Time-stamp arithmetic, broken-down time, the wall and tick clocks, and the test time
// source that later components use to freeze and step them.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>

#include <chrono>
#include <thread>

#include "PirlFakeClock.h"
#include "PplTestHooks.h"
#include "PplTime.h"

namespace
{

// Compares both fields exactly and normalises nothing, so an uncarried {1, 1000000} does not match
// {2, 0}. The arithmetic tests rely on this to catch a missed carry or borrow.
bool Same(const PplTime& a, const PplTime& b)
{
    return a.sec == b.sec && a.usec == b.usec;
}

// The microseconds are not zero-padded: {1, 5} prints as "1.5" and means one second and five
// microseconds, not one and a half seconds.
std::string Text(const PplTime& t)
{
    return std::to_string(t.sec) + "." + std::to_string(t.usec);
}

TEST(PplTimeArithmetic, AddCarriesOnce)
{
    struct Case {
        PplTime a, b, sum;
    };
    // Two in-range microsecond parts add up to at most 1999998, so one carry is enough. For a
    // negative time only the seconds are negative: {-3, 200000} is -2.8 s, and adding 1.9 s gives
    // -0.9 s, stored as {-1, 100000}.
    const Case cases[] = {
        {{1, 999999}, {0, 1}, {2, 0}},
        {{1, 500000}, {1, 500000}, {3, 0}},
        {{0, 999999}, {0, 999999}, {1, 999998}},
        {{5, 0}, {0, 0}, {5, 0}},
        {{-3, 200000}, {1, 900000}, {-1, 100000}},
    };
    for (const Case& c : cases) {
        // The sum is written into the first argument, so a copy keeps the table row intact for the
        // failure message.
        PplTime a = c.a;
        PplTimeAdd(&a, &c.b);
        EXPECT_TRUE(Same(c.sum, a)) << Text(c.a) << " + " << Text(c.b) << " = " << Text(a);
    }
}

TEST(PplTimeArithmetic, AddMSecCarriesAndReturnsItsArgument)
{
    struct Case {
        PplTime a;
        unsigned int ms;
        PplTime sum;
    };
    // In the first row 999999 + 1000 microseconds is 1000999, which carries to {11, 999}. UINT_MAX
    // is 4294967295 ms, or 4294967 s and 295 ms; turning the whole count into microseconds in 32
    // bits would overflow.
    const Case cases[] = {
        {{10, 999999}, 1, {11, 999}},
        {{10, 0}, 1500, {11, 500000}},
        {{0, 500000}, 999, {1, 499000}},
        {{0, 999000}, 1000, {1, 999000}},
        {{0, 0}, 0, {0, 0}},
        {{0, 0}, UINT_MAX, {4294967, 295000}},
    };
    for (const Case& c : cases) {
        PplTime a = c.a;
        // Compares addresses, not values: the call must hand back the very pointer it was given.
        EXPECT_EQ(&a, PplTimeAddMSec(&a, c.ms));
        EXPECT_TRUE(Same(c.sum, a)) << Text(c.a) << " + " << c.ms << " ms = " << Text(a);
    }
}

TEST(PplTimeArithmetic, SubBorrowsOnce)
{
    struct Case {
        PplTime a, b, difference;
    };
    // A negative difference also keeps its microseconds in 0 to 999999: {1, 0} minus {2, 1} is
    // -1.000001 s, which is stored as -2 s plus 999999 microseconds.
    const Case cases[] = {
        {{2, 200000}, {0, 500000}, {1, 700000}},
        {{5, 0}, {5, 0}, {0, 0}},
        {{1, 0}, {2, 1}, {-2, 999999}},
        {{3, 999999}, {1, 0}, {2, 999999}},
    };
    for (const Case& c : cases) {
        PplTime a = c.a;
        PplTimeSub(&a, &c.b);
        EXPECT_TRUE(Same(c.difference, a)) << Text(c.a) << " - " << Text(c.b) << " = " << Text(a);
    }
}

TEST(PplTimeArithmetic, CmpGivesTheSign)
{
    struct Case {
        PplTime a, b;
        int sign;
    };
    const Case cases[] = {
        {{7, 5}, {7, 5}, 0},
        {{7, 5}, {7, 6}, -1},
        {{7, 6}, {7, 5}, 1},
        {{2, 0}, {1, 999999}, 1},
        {{1, 999999}, {2, 0}, -1},
        {{INT64_MAX, 0}, {INT64_MIN, 0}, 1}, // no overflow of a difference
        {{INT64_MIN, 0}, {INT64_MAX, 0}, -1},
    };
    for (const Case& c : cases) {
        int result = PplTimeCmp(&c.a, &c.b);
        // Only the sign of the result is checked, so it is folded to -1, 0 or 1 before the
        // comparison.
        int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
        EXPECT_EQ(c.sign, sign) << Text(c.a) << " vs " << Text(c.b);
    }
    PplTime t{4, 4};
    PplTimeClear(&t);
    EXPECT_TRUE(Same(PplTime{0, 0}, t));
}

TEST(PplCalendar, GmAndLocalTime)
{
    time_t when = 951782400 + 3 * 3600 + 4 * 60 + 5; // 2000-02-29 03:04:05 UTC
    PplTm tm;
    ASSERT_EQ(0, PplGmTime(&when, &tm));
    EXPECT_EQ(5, tm.tm_sec);
    EXPECT_EQ(4, tm.tm_min);
    EXPECT_EQ(3, tm.tm_hour);
    EXPECT_EQ(29, tm.tm_mday);
    // Months count from 0 and years from 1900, so February 2000 is 1 and 100. The day of the year
    // also counts from 0: 31 days of January plus 28 of February give 59.
    EXPECT_EQ(1, tm.tm_mon);
    EXPECT_EQ(100, tm.tm_year);
    EXPECT_EQ(2, tm.tm_wday); // a Tuesday
    EXPECT_EQ(59, tm.tm_yday);
    EXPECT_EQ(0, tm.tm_isdst);

    ASSERT_EQ(0, PplLocalTime(&when, &tm));
    // The test does not set a time zone. At 03:04 UTC, zones more than about three hours behind
    // are still on the 28th, and those ahead stay on the 29th.
    EXPECT_GE(tm.tm_mday, 28);
    EXPECT_LE(tm.tm_mday, 29);

    time_t huge = static_cast<time_t>(INT64_MAX); // the year does not fit an int
    EXPECT_EQ(PPL_STATUS_FAILURE, PplGmTime(&huge, &tm));
    EXPECT_EQ(PPL_STATUS_FAILURE, PplLocalTime(&huge, &tm));
    EXPECT_EQ(PPL_STATUS_INVALID, PplGmTime(nullptr, &tm));
}

TEST(PplClocks, TickTimeStartsNearTheWallClockAndNeverDecreases)
{
    PplTime wall;
    PplTime tick;
    ASSERT_EQ(0, PplGetTimeOfDay(&wall));
    ASSERT_EQ(0, PplGetTickTime(&tick));
    EXPECT_GT(wall.sec, 1500000000); // after 2017
    // The tick clock must count from about the same epoch as the wall clock, not from boot; ten
    // seconds is the tolerance.
    EXPECT_LT(std::llabs(static_cast<long long>(tick.sec - wall.sec)), 10);
    PplTime previous = tick;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(0, PplGetTickTime(&tick));
        // Equality is allowed, because two quick reads can fall within the same microsecond.
        ASSERT_GE(PplTimeCmp(&tick, &previous), 0) << Text(previous) << " then " << Text(tick);
        ASSERT_GE(tick.usec, 0);
        ASSERT_LE(tick.usec, 999999);
        previous = tick;
    }
}

TEST(PplClocks, WallClockStepBackLeavesTheTickClockIncreasing)
{
    PplTime before;
    // Read before the wall clock is faked, so it serves as the reference for both later
    // comparisons.
    ASSERT_EQ(0, PplGetTickTime(&before));
    PirlFakeClock wall(PirlFakeClock::kWallClock);
    wall.AdvanceMs(-7 * 24 * 3600 * 1000LL);
    PplTime wallNow;
    ASSERT_EQ(0, PplGetTimeOfDay(&wallNow));
    EXPECT_TRUE(Same(wall.Now(), wallNow));
    EXPECT_LT(PplTimeCmp(&wallNow, &before), 0);

    // The pause is far longer than the one-microsecond resolution, so the strict comparison below
    // can hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PplTime after;
    ASSERT_EQ(0, PplGetTickTime(&after));
    EXPECT_GT(PplTimeCmp(&after, &before), 0);
}

TEST(PplClocks, FakeTickClockFreezesStepsAndGoesBack)
{
    PirlFakeClock tick(PirlFakeClock::kTickClock, 1000, 500);
    PplTime t;
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{1000, 500}, t));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{1000, 500}, t)) << "frozen";

    // 1000.000500 s plus 1.5 s is 1001.500500 s; only explicit steps move the fake here, not the
    // sleep above.
    tick.AdvanceMs(1500);
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{1001, 500500}, t));

    tick.AdvanceMs(-2000); // a backward step is what callers see
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{999, 500500}, t));

    tick.Set(5, 999999);
    // The step takes effect after a read: the first read still returns 5.999999 s, and the second
    // returns 6 s with the carry made.
    tick.SetAutoStepUs(1);
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{5, 999999}, t));
    ASSERT_EQ(0, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{6, 0}, t));

    // The wall clock stays real while only the tick clock is faked.
    PplTime wall;
    ASSERT_EQ(0, PplGetTimeOfDay(&wall));
    EXPECT_GT(wall.sec, 1500000000);
    // Counts the six tick reads made above; the wall clock read does not add to it.
    EXPECT_EQ(6, tick.Reads());
}

TEST(PplClocks, FailingClockReadsGiveZeroAndFailure)
{
    PirlFakeClock wall(PirlFakeClock::kWallClock);
    PirlFakeClock tick(PirlFakeClock::kTickClock);
    wall.SetFailing(true);
    tick.SetFailing(true);
    // Starts non-zero so that the zeros checked below must have been written by the failing call.
    // It is refilled before the second call for the same reason.
    PplTime t{7, 7};
    EXPECT_EQ(PPL_STATUS_FAILURE, PplGetTimeOfDay(&t));
    EXPECT_TRUE(Same(PplTime{0, 0}, t));
    t = PplTime{7, 7};
    EXPECT_EQ(PPL_STATUS_FAILURE, PplGetTickTime(&t));
    EXPECT_TRUE(Same(PplTime{0, 0}, t));
}

TEST(PplClocks, RemovingTheFakesRestoresTheRealClocks)
{
    {
        // Both fakes live only to the end of this block. Their start times of 1 s and 2 s lie far
        // below the limits checked afterwards, so a fake left in place would fail the test.
        PirlFakeClock wall(PirlFakeClock::kWallClock, 1, 0);
        PirlFakeClock tick(PirlFakeClock::kTickClock, 2, 0);
    }
    PplTime wall;
    PplTime tick;
    ASSERT_EQ(0, PplGetTimeOfDay(&wall));
    ASSERT_EQ(0, PplGetTickTime(&tick));
    EXPECT_GT(wall.sec, 1500000000);
    EXPECT_GT(tick.sec, 1500000000);

    PplTime real;
    ASSERT_EQ(0, PplTestRealTickTime(&real));
    // This read comes after the one through PplGetTickTime, so on the same clock it cannot be
    // earlier.
    EXPECT_GE(PplTimeCmp(&real, &tick), 0);
}

TEST(PplClocks, FakeClockIsSafeToReadFromManyThreads)
{
    PirlFakeClock tick(PirlFakeClock::kTickClock, 100, 0);
    tick.SetAutoStepUs(1);
    std::thread threads[4];
    for (std::thread& th : threads) {
        th = std::thread([] {
            PplTime t;
            for (int i = 0; i < 1000; ++i) {
                PplGetTickTime(&t);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    // Four threads make 1000 reads each, and every read steps the clock by 1 microsecond, giving
    // 4000 reads and 100.004000 s. A lost update would leave either total short.
    EXPECT_EQ(4000, tick.Reads());
    EXPECT_TRUE(Same(PplTime{100, 4000}, tick.Now()));
}

} // namespace
