// The queue of the control point's command executors: bounded, refuses a second waiting
// command of the same kind and key, lets a byebye stop a waiting alive of the same UDN, and
// never hands out a command whose key is still executing (the commands of other keys go ahead).
#ifndef CCL_BLOCKING_QUEUE_H
#define CCL_BLOCKING_QUEUE_H

#include <stdint.h>

#include "PplThread.h"
#include "VaskArrayListT.h"
#include "VaskBlockingQueue.h"
#include "VaskMutex.h"
#include "VaskThreadRunnable.h"

class CclAdvertisementCommand;

// Holds only CclAdvertisementCommand objects, never owned. The semaphore counts the queued
// commands plus releases not yet used. Lock order: the executor's mutex, then the queue's.
class CclBlockingQueue : public VaskBlockingQueue
{
  public:
    // Room for max(1, capacity) queued and max(1, executingCapacity) executing commands.
    CclBlockingQueue(int capacity, int executingCapacity);
    ~CclBlockingQueue() override;

    CclBlockingQueue(const CclBlockingQueue&) = delete;
    CclBlockingQueue& operator=(const CclBlockingQueue&) = delete;

    bool IsMemoryAllocated() const { return m_queued != nullptr && m_executing != nullptr; }

    // False for null, a full queue, or a command whose newest queued namesake (same key) is
    // of the same kind. A byebye offered behind a queued alive of its UDN marks that alive
    // stopped and is accepted. Each accepted command posts the semaphore once.
    bool Offer(void* task) override;
    // As Offer; the time-out is not used.
    bool Put(void* task, int timeoutMs) override;
    // Called with the executor's mutex held, released while it waits. The first queued
    // command whose key is not executing, moved into the executing list; null when the queue
    // is empty, when every queued command's key is executing (they stay queued until
    // CommandFinished of such a command), or when it could not be moved.
    void* Take(PplMutex* executorMutex) override;
    // False for null or a command no longer queued.
    bool Remove(void* task) override;
    // Posts the semaphore once more than the number of threads waiting in Take.
    void ReleaseAll() override;
    int Size() override;
    // Does nothing; 0.
    int DrainTo(void** out, int max) override;

    // The command left the executing list; every take held back since gets its post back.
    void CommandFinished(CclAdvertisementCommand* command);

    // For tests and diagnostics.
    int GetWaiters();
    int GetHeldBack();
    int GetExecuting();

  private:
    int32_t m_capacity;
    VaskArrayListT<VaskThreadRunnable*>* m_queued;
    VaskArrayListT<VaskThreadRunnable*>* m_executing;
    PplSem m_semaphore;
    VaskMutex m_mutex;
    int32_t m_waiters;  // threads inside Take
    int32_t m_heldBack; // takes that found the head's key executing
};

#endif
