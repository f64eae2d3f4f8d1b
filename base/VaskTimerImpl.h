// The library's timer: one worker thread that runs timer tasks in due order on the tick
// clock, once or periodically at a fixed rate, with cancellation that waits for a running
// execution. Used for SSDP advertising, moderated eventing and GENA renewals.
#ifndef VASK_TIMER_IMPL_H
#define VASK_TIMER_IMPL_H

#include <stdint.h>

#include "PplThread.h"
#include "PplTime.h"
#include "VaskPriorityQueueT.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"
#include "VaskThreadRunnable.h"
#include "VaskTimer.h"
#include "VaskTimerTask.h"

// One mutex serialises the public calls and the worker. Handlers run on the worker without
// it, one at a time; they may Schedule, Cancel (also their own task, which then does not
// wait) and Stop (which then does not join; the owner's later Stop or the destructor does).
// Cancel handlers run with the mutex held on the thread that calls Cancel, Stop or the
// destructor, and must not call the timer. The destructor must not run on the worker.
class VaskTimerImpl : public VaskTimer
{
  public:
    enum { STATE_STOPPED = 1, STATE_RUNNING = 2, STATE_STOP_REQUESTED = 4, STATE_WAITING = 8 };

    // capacity: initial queue room (below 1 counts as 1). fromHead: scan for the insertion
    // place from the head instead of the tail; both give the same order.
    VaskTimerImpl(VaskThreadFactory& factory, int capacity, bool fromHead);
    ~VaskTimerImpl() override;

    VaskTimerImpl(const VaskTimerImpl&) = delete;
    VaskTimerImpl& operator=(const VaskTimerImpl&) = delete;

    // 0; VASK_ERR_INVALID for a null handler or a delay below 1 ms; VASK_ERR_FAILURE when
    // stopped or stopping, the clock cannot be read or the queue cannot take the task;
    // VASK_ERR_CLOCK_BACKWARDS when the clock reads earlier than the last reading (that
    // reading is recorded, so the next Schedule succeeds).
    int Schedule(VaskTimerCallback handler, void* arg, int delayMs, VaskTimerCallback cancelHandler,
                 int periodMs) override;
    // Always 0. When it returns, no matching task is queued and none runs (unless called
    // from that task's own handler).
    int Cancel(VaskTimerCallback handler, void* arg, VaskTimerCallback cancelHandler) override;
    // 0; VASK_ERR_FAILURE unless stopped; VASK_ERR_NO_MEMORY when the factory gives no
    // thread; else the thread's start status (the timer stays stopped without a thread).
    int Start() override;
    // Stops and joins the worker, then calls the cancel handlers of the queued tasks in due
    // order. Always 0.
    int Stop() override;

    // The worker loop; called only through the worker runnable.
    int Run();

    int GetState();

  private:
    class vaskTimerWorker : public VaskThreadRunnable
    {
      public:
        explicit vaskTimerWorker(VaskTimerImpl* timer) : timer_(timer) {}
        int Run() override { return timer_->Run(); }
        void Stop() override {}

      private:
        VaskTimerImpl* timer_;
    };

    bool onWorkerThread() const; // with mutex_ held
    void cancelQueued();         // with mutex_ held
    void joinWorker();           // with mutex_ held; the worker has left Run

    PplMutex mutex_; // guards every field below
    VaskThreadFactory& factory_;
    int32_t state_;
    VaskThread* thread_; // made on the first Start, kept across Stop and Start
    VaskTimerTaskComparator comparator_;
    VaskPriorityQueueT<VaskTimerTask> queue_;
    const VaskTimerTask* running_; // the worker's copy while its handler runs
    PplCond stateCond_;            // signalled on every state change
    PplCond cancelCond_;           // signalled when an execution a Cancel waits for ended
    bool cancelWaiting_;
    vaskTimerWorker worker_;
    bool readingRecorded_;
    PplTime lastReading_;
    bool threadStarted_; // started and not yet joined
    bool workerKnown_;   // workerId_ names the thread inside Run
    PplThread workerId_;
};

#endif
