// Wall clock, tick clock and time-stamp arithmetic. The tick clock is CLOCK_MONOTONIC plus
// the wall clock's offset captured once, so it reads like epoch time and never steps back.
// Tests may put their own clocks behind both readings (PplTestHooks.h).
#include "PplTime.h"

#include <atomic>

#include "PplTestHooks.h"

namespace
{

// Reads the system clocks as microsecond counts, splits them into seconds and microseconds, and
// does carry and borrow arithmetic on such pairs. The two public getters load an atomic test-clock
// pointer: null selects the real clock, anything else goes through FromTestClock. The PplTestReal
// functions bypass those pointers, so a test clock may call them without recursing into itself. A
// failed clock reading comes back as 0/0 with PPL_STATUS_FAILURE, while a null argument to a
// getter gives PPL_STATUS_INVALID.
std::atomic<PplTestClock> g_timeOfDayClock{nullptr};
std::atomic<PplTestClock> g_tickClock{nullptr};

const int64_t kUsecPerSec = 1000000;

bool ReadClock(clockid_t id, int64_t* usec)
{
    struct timespec ts;
    if (clock_gettime(id, &ts) != 0) {
        // The output is left untouched here, so callers must check the result before using it.
        return false;
    }
    *usec = static_cast<int64_t>(ts.tv_sec) * kUsecPerSec + ts.tv_nsec / 1000;
    return true;
}

PplStatus Fail(PplTime* now)
{
    now->sec = 0;
    now->usec = 0;
    return PPL_STATUS_FAILURE;
}

PplStatus FromTestClock(PplTestClock clock, PplTime* now)
{
    // Whatever error the test clock reports is flattened to PPL_STATUS_FAILURE, and anything it
    // wrote is zeroed.
    if (clock(now) != PPL_STATUS_OK) {
        return Fail(now);
    }
    return PPL_STATUS_OK;
}

// Wall clock minus monotonic clock at the first tick reading.
struct TickOffset {
    bool valid = false;
    int64_t usec = 0;
    TickOffset()
    {
        int64_t wall = 0;
        int64_t mono = 0;
        if (ReadClock(CLOCK_REALTIME, &wall) && ReadClock(CLOCK_MONOTONIC, &mono)) {
            // With the wall clock at 1000 s and the monotonic clock at 40 s the offset is 960 s;
            // at monotonic 50 s the tick clock reads 1010 s, even if the wall clock was changed
            // meanwhile.
            usec = wall - mono;
            valid = true;
        }
    }
};

void CopyTm(const struct tm& in, PplTm* out)
{
    out->tm_sec = in.tm_sec;
    out->tm_min = in.tm_min;
    out->tm_hour = in.tm_hour;
    out->tm_mday = in.tm_mday;
    out->tm_mon = in.tm_mon;
    out->tm_year = in.tm_year;
    out->tm_wday = in.tm_wday;
    out->tm_yday = in.tm_yday;
    out->tm_isdst = in.tm_isdst;
}

} // namespace

extern "C" {

PplStatus PplTestRealTimeOfDay(PplTime* now)
{
    if (now == nullptr) {
        return PPL_STATUS_INVALID;
    }
    int64_t usec = 0;
    if (!ReadClock(CLOCK_REALTIME, &usec)) {
        return Fail(now);
    }
    now->sec = usec / kUsecPerSec;
    now->usec = usec % kUsecPerSec;
    return PPL_STATUS_OK;
}

PplStatus PplTestRealTickTime(PplTime* now)
{
    if (now == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // A function-local static is built once, on the first call, even when threads race. If that
    // capture failed, valid stays false and later calls fail too.
    static const TickOffset offset;
    int64_t usec = 0;
    if (!offset.valid || !ReadClock(CLOCK_MONOTONIC, &usec)) {
        return Fail(now);
    }
    usec += offset.usec;
    now->sec = usec / kUsecPerSec;
    now->usec = usec % kUsecPerSec;
    return PPL_STATUS_OK;
}

void PplTestSetTimeOfDayClock(PplTestClock clock)
{
    g_timeOfDayClock.store(clock);
}

void PplTestSetTickClock(PplTestClock clock)
{
    g_tickClock.store(clock);
}

PplStatus PplGetTimeOfDay(PplTime* now)
{
    if (now == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // One load into a local keeps the null test and the call on the same pointer if another thread
    // swaps the clock.
    PplTestClock clock = g_timeOfDayClock.load();
    if (clock != nullptr) {
        return FromTestClock(clock, now);
    }
    return PplTestRealTimeOfDay(now);
}

PplStatus PplGetTickTime(PplTime* now)
{
    if (now == nullptr) {
        return PPL_STATUS_INVALID;
    }
    PplTestClock clock = g_tickClock.load();
    if (clock != nullptr) {
        return FromTestClock(clock, now);
    }
    return PplTestRealTickTime(now);
}

PplStatus PplLocalTime(const time_t* time, PplTm* out)
{
    if (time == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    struct tm result;
    // The _r form fills the caller's own struct rather than a shared static one. On failure out is
    // not written.
    if (localtime_r(time, &result) == nullptr) {
        return PPL_STATUS_FAILURE;
    }
    CopyTm(result, out);
    return PPL_STATUS_OK;
}

PplStatus PplGmTime(const time_t* time, PplTm* out)
{
    if (time == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    struct tm result;
    if (gmtime_r(time, &result) == nullptr) {
        return PPL_STATUS_FAILURE;
    }
    CopyTm(result, out);
    return PPL_STATUS_OK;
}

void PplTimeClear(PplTime* t)
{
    if (t != nullptr) {
        t->sec = 0;
        t->usec = 0;
    }
}

void PplTimeAdd(PplTime* a, const PplTime* b)
{
    if (a == nullptr || b == nullptr) {
        return;
    }
    a->sec += b->sec;
    a->usec += b->usec;
    // Two values of at most 999999 sum to at most 1999998, so one carry is enough: 1/700000 plus
    // 2/600000 gives 3/1300000, then 4/300000.
    if (a->usec > 999999) {
        a->sec += 1;
        a->usec -= kUsecPerSec;
    }
}

void PplTimeSub(PplTime* a, const PplTime* b)
{
    if (a == nullptr || b == nullptr) {
        return;
    }
    a->sec -= b->sec;
    a->usec -= b->usec;
    // 5/200000 minus 3/700000 gives 2/-500000, then 1/500000. A negative result keeps positive
    // microseconds: 0/0 minus 0/1 is -1/999999.
    if (a->usec < 0) {
        a->sec -= 1;
        a->usec += kUsecPerSec;
    }
}

PplTime* PplTimeAddMSec(PplTime* a, unsigned int milliseconds)
{
    if (a == nullptr) {
        return a;
    }
    // Splitting first avoids overflow for large counts: 2500 ms added to 0/600000 gives 2/1100000,
    // then 3/100000.
    a->sec += milliseconds / 1000;
    a->usec += static_cast<int64_t>(milliseconds % 1000) * 1000;
    if (a->usec > 999999) {
        a->sec += 1;
        a->usec -= kUsecPerSec;
    }
    return a;
}

int PplTimeCmp(const PplTime* a, const PplTime* b)
{
    // Seconds decide first, which is right only while microseconds lie in 0..999999. Both pointers
    // must be non-null.
    if (a->sec != b->sec) {
        return a->sec < b->sec ? -1 : 1;
    }
    if (a->usec != b->usec) {
        return a->usec < b->usec ? -1 : 1;
    }
    return 0;
}

} // extern "C"
