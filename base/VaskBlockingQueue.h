// The task queue behind a VaskThreadPoolExecutor. The executor calls every operation with
// its own mutex held; the queue decides ordering, capacity, duplicates and hold-backs.
#ifndef VASK_BLOCKING_QUEUE_H
#define VASK_BLOCKING_QUEUE_H

#include "PplThread.h"

class VaskBlockingQueue
{
  public:
    virtual ~VaskBlockingQueue() {}

    // True when the task was queued; false when refused (the task stays the caller's).
    virtual bool Offer(void* task) = 0;
    virtual bool Put(void* task, int timeoutMs) = 0;
    // Called with mutex (the executor's) held. May release it while it waits and holds it
    // again on return. The next task to run, or null (nothing now, or woken by ReleaseAll).
    virtual void* Take(PplMutex* mutex) = 0;
    // True when the task was still queued and is now removed.
    virtual bool Remove(void* task) = 0;
    // Wakes every thread waiting in Take.
    virtual void ReleaseAll() = 0;
    virtual int Size() = 0;
    virtual int DrainTo(void** out, int max) = 0;
};

#endif
