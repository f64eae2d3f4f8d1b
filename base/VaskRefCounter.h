// Counter of outstanding users (calls in flight) that an owner's shutdown waits on. The count
// lives in a semaphore: Decrease at 0 blocks until another thread increases it.
#ifndef VASK_REF_COUNTER_H
#define VASK_REF_COUNTER_H

#include <stdint.h>

#include "PplThread.h"

class VaskRefCounter
{
  public:
    VaskRefCounter();
    ~VaskRefCounter();

    void Increase();
    void Decrease(); // at 0 waits for an Increase; the count never goes below 0
    uint32_t GetCount();

    // Polls until the count is at most limit: 0 when reached, 2006 when timeoutMs ran out.
    // A negative time-out waits for ever; owners call Wait(0, -1, 50) before shutting down.
    // An interval below 1 ms counts as 1 ms.
    int Wait(unsigned int limit, int timeoutMs, int intervalMs);

    VaskRefCounter(const VaskRefCounter&) = delete;
    VaskRefCounter& operator=(const VaskRefCounter&) = delete;

  private:
    PplSem m_sem;
};

#endif
