// Test-only time source: fake clocks behind PplGetTimeOfDay and PplGetTickTime, each on
// its own. Not part of the library's interface; production code never calls these.
#ifndef PPL_TEST_HOOKS_H
#define PPL_TEST_HOOKS_H

#include "PplStatus.h"
#include "PplTime.h"

#ifdef __cplusplus
extern "C" {
#endif

// A clock reading. A non-zero result makes the clock call fail (its out value becomes 0/0
// and it returns PPL_STATUS_FAILURE).
typedef PplStatus (*PplTestClock)(PplTime* now);

// Installs a clock behind PplGetTimeOfDay / PplGetTickTime; null restores the real one.
// Safe while other threads read the clocks. Condition-variable waits never use these.
void PplTestSetTimeOfDayClock(PplTestClock clock);
void PplTestSetTickClock(PplTestClock clock);

// The real readings, whatever is installed.
PplStatus PplTestRealTimeOfDay(PplTime* now);
PplStatus PplTestRealTickTime(PplTime* now);

#ifdef __cplusplus
}
#endif

#endif
