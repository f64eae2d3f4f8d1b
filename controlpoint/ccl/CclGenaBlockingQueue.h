// The bounded task queue of the GENA executor: first in, first out, no duplicate test and
// no hold-back. Workers wait on a semaphore that every queued task and every release posts.
#ifndef CCL_GENA_BLOCKING_QUEUE_H
#define CCL_GENA_BLOCKING_QUEUE_H

#include <stdint.h>

#include <memory>

#include "PplThread.h"
#include "VaskArrayListT.h"
#include "VaskBlockingQueue.h"
#include "VaskMutex.h"
#include "VaskThreadRunnable.h"

// Called with the executor's mutex held (the executor's mutex before ours). The destructor
// deletes the tasks still queued: they are GENA tasks that nobody else would free.
class CclGenaBlockingQueue : public VaskBlockingQueue
{
  public:
    // The second argument is not used (the GENA queue keeps no executing list).
    CclGenaBlockingQueue(int capacity, int executingCapacity);
    ~CclGenaBlockingQueue() override;

    bool IsMemoryAllocated() const { return m_tasks != nullptr && m_tasks->capacity() > 0; }

    bool Offer(void* task) override;
    bool Put(void* task, int timeoutMs) override;
    void* Take(PplMutex* mutex) override;
    bool Remove(void* task) override;
    void ReleaseAll() override;
    int Size() override;
    int DrainTo(void** out, int max) override;

  private:
    CclGenaBlockingQueue(const CclGenaBlockingQueue&) = delete;
    CclGenaBlockingQueue& operator=(const CclGenaBlockingQueue&) = delete;

    int32_t m_capacity;
    std::unique_ptr<VaskArrayListT<VaskThreadRunnable*>> m_tasks;
    PplSem m_semaphore;
    VaskMutex m_mutex; // guards the list and the waiter count
    int32_t m_waiters;
};

#endif
