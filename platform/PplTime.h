// Time stamps and durations, the wall clock, the tick clock of every time-out, time-stamp
// arithmetic and broken-down calendar time.
#ifndef PPL_TIME_H
#define PPL_TIME_H

#include <stdint.h>
#include <time.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// A time stamp (from the Unix epoch) or a duration. After every operation below the
// microseconds lie in 0..999999 provided those of the inputs did.
typedef struct PplTime {
    int64_t sec;
    int64_t usec;
} PplTime;

// Broken-down calendar time, fields as in the C library's struct tm.
typedef struct PplTm {
    int32_t tm_sec;   // 0-60
    int32_t tm_min;   // 0-59
    int32_t tm_hour;  // 0-23
    int32_t tm_mday;  // 1-31
    int32_t tm_mon;   // 0-11
    int32_t tm_year;  // years since 1900
    int32_t tm_wday;  // 0-6, Sunday 0
    int32_t tm_yday;  // 0-365
    int32_t tm_isdst; // positive, zero or negative
} PplTm;

// The wall clock. On failure the time is 0/0 and PPL_STATUS_FAILURE is returned.
PplStatus PplGetTimeOfDay(PplTime* now);
// The clock of every time-out, deadline and timer: the monotonic clock plus the wall clock's
// offset captured once at first use, so it looks like epoch time but never steps back.
// Failure as for PplGetTimeOfDay.
PplStatus PplGetTickTime(PplTime* now);

PplStatus PplLocalTime(const time_t* time, PplTm* out);
PplStatus PplGmTime(const time_t* time, PplTm* out);

void PplTimeClear(PplTime* t);
void PplTimeAdd(PplTime* a, const PplTime* b);                  // a += b, one carry
void PplTimeSub(PplTime* a, const PplTime* b);                  // a -= b, one borrow
PplTime* PplTimeAddMSec(PplTime* a, unsigned int milliseconds); // returns a
int PplTimeCmp(const PplTime* a, const PplTime* b);             // only the sign counts

#ifdef __cplusplus
}
#endif

#endif
