// A fixed set of worker threads that run VaskThreadRunnable tasks taken from a caller's
// VaskBlockingQueue. The control point's command and GENA executors derive from it and
// override only the two hooks.
#ifndef VASK_THREAD_POOL_EXECUTOR_H
#define VASK_THREAD_POOL_EXECUTOR_H

#include <stdint.h>

#include "PplThread.h"
#include "VaskArrayListT.h"
#include "VaskBlockingQueue.h"
#include "VaskMutex.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"
#include "VaskThreadRunnable.h"

class VaskThreadPoolExecutor;

// Told about a task that the queue refused; it takes charge of the task. Runs on the thread
// that called Execute, after the executor's mutex was released.
class VaskRejectedExecutionListener
{
  public:
    virtual ~VaskRejectedExecutionListener() {}
    virtual void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor& executor) = 0;
};

// Only the core threads ever run: the maximum and the keep-alive are stored, not used.
//
// Lock order: the executor's mutex before the queue's own lock. Tasks and both hooks run on
// a worker thread without the mutex; with several workers, hooks of different tasks run at
// the same time. Stop joins the workers, so it must not be called from one of them.
class VaskThreadPoolExecutor
{
  public:
    enum { STATE_RUNNING = 0, STATE_STOPPING = 1, STATE_STOPPED = 2 };

    // The queue and the factory are the caller's and must outlive the executor. The rank and
    // its name (a literal) go to the executor's mutex.
    VaskThreadPoolExecutor(VaskBlockingQueue& queue, VaskThreadFactory& factory,
                           VaskRejectedExecutionListener* listener, VaskLockRank rank = VASK_LOCK_RANK_NONE,
                           const char* rankName = nullptr);
    virtual ~VaskThreadPoolExecutor();

    VaskThreadPoolExecutor(const VaskThreadPoolExecutor&) = delete;
    VaskThreadPoolExecutor& operator=(const VaskThreadPoolExecutor&) = delete;

    // Offers the task to the queue; a refused task goes to the listener, or without one
    // stays the caller's (neither run nor deleted). Does not look at the state: a task
    // offered while stopped waits in the queue. Null does nothing.
    virtual void Execute(VaskThreadRunnable* task);
    // Called on the worker around each task, without the mutex. A task handed out by the
    // queue after Stop passes through both without being run, so AfterExecute can dispose of it.
    virtual void BeforeExecute(VaskThreadRunnable* task);
    virtual void AfterExecute(VaskThreadRunnable* task);

    // Starts core worker threads. 0; VASK_ERR_INVALID when core < 1, max < 1, core > max or
    // keepAlive < 0; VASK_ERR_STATE unless stopped; VASK_ERR_NO_MEMORY when the thread list
    // cannot be made or grown; VASK_ERR_CREATE when the factory gives no thread; else the
    // status of the first thread that failed to start (everything made is then undone).
    int Start(int corePoolSize, int maximumPoolSize, int keepAlive);
    // Stops and joins the workers; does nothing unless running. Tasks still queued stay in
    // the queue. The flag has no effect.
    void Stop(bool now = false);
    // Takes a task out of the queue before it runs; false for null or when no longer queued.
    bool Remove(VaskThreadRunnable* task);

    int GetState();
    int GetCorePoolSize() const { return corePoolSize_; }
    int GetMaximumPoolSize() const { return maximumPoolSize_; }
    int GetKeepAlive() const { return keepAlive_; }

  private:
    // The loop that every worker thread runs; its Stop does nothing (ReleaseAll wakes Take).
    class vaskThreadPoolRunnable : public VaskThreadRunnable
    {
      public:
        explicit vaskThreadPoolRunnable(VaskThreadPoolExecutor* executor) : executor_(executor) {}
        int Run() override;
        void Stop() override {}

      private:
        VaskThreadPoolExecutor* executor_;
    };

    void deleteThreads(); // with mutex_ held: deletes every thread, last first, and the list

    VaskBlockingQueue& queue_;
    VaskThreadFactory& factory_;
    VaskRejectedExecutionListener* listener_;
    // Guards the state, the thread list and every queue call made here. Take releases it
    // while it waits; the lock-rank record still counts it as held, which is sound as long as
    // Take takes nothing but the queue's own lock.
    VaskMutex mutex_;
    int32_t corePoolSize_;
    int32_t maximumPoolSize_;
    int32_t keepAlive_;
    vaskThreadPoolRunnable runnable_;
    VaskArrayListT<VaskThread*>* threads_; // owned with the threads; null while stopped
    int32_t state_;
};

#endif
