// The scheduler interface of the library: callbacks run once or periodically at a given
// tick-clock time on a timer thread, and can be cancelled.
#ifndef VASK_TIMER_H
#define VASK_TIMER_H

#include "PplTime.h"

// Called with the task's argument and its scheduled due time (zero for a cancel handler).
typedef void (*VaskTimerCallback)(void* arg, PplTime const& time);

class VaskTimer
{
  public:
    virtual ~VaskTimer() {}
    // Queues handler(arg) delayMs from now, then every periodMs when periodMs is at least 1.
    // cancelHandler (may be null) is called instead when the task is removed without running.
    virtual int Schedule(VaskTimerCallback handler, void* arg, int delayMs, VaskTimerCallback cancelHandler,
                         int periodMs) = 0;
    // Removes every task equal to (handler, arg, cancelHandler) and waits for a running one.
    virtual int Cancel(VaskTimerCallback handler, void* arg, VaskTimerCallback cancelHandler) = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
};

#endif
