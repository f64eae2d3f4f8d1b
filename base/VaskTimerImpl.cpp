// VaskTimerImpl: the worker loop, scheduling against the tick clock, cancel and stop.
#include "VaskTimerImpl.h"

#include <limits.h>

#include "PplStatus.h"
#include "VaskPplMutexLock.h"
#include "VaskStatus.h"

namespace
{

const PplTime kZeroTime = {0, 0};

// Whole milliseconds from now until due, plus 1, computed in 64 bits and kept within
// [1, INT_MAX]: a far due time (or a clock stepped far back) only makes the worker wait
// in long slices, and a due time just past never makes it spin.
int waitSpanMs(const PplTime& due, const PplTime& now)
{
    PplTime d = due;
    PplTimeSub(&d, &now);
    if (d.sec < 0) {
        return 1;
    }
    if (d.sec > INT_MAX / 1000) {
        return INT_MAX;
    }
    int64_t ms = d.sec * 1000 + d.usec / 1000 + 1;
    if (ms < 1) {
        return 1;
    }
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

} // namespace

VaskTimerImpl::VaskTimerImpl(VaskThreadFactory& factory, int capacity, bool fromHead)
    : factory_(factory), state_(STATE_STOPPED), thread_(nullptr), comparator_(),
      queue_(capacity < 1 ? 1 : capacity, &comparator_, fromHead), running_(nullptr), cancelWaiting_(false),
      worker_(this), readingRecorded_(false), lastReading_{0, 0}, threadStarted_(false), workerKnown_(false),
      workerId_()
{
    PplMutexInit(&mutex_);
    PplCondInit(&stateCond_);
    PplCondInit(&cancelCond_);
}

VaskTimerImpl::~VaskTimerImpl()
{
    Stop();
    PplCondDestroy(&cancelCond_);
    PplCondDestroy(&stateCond_);
    PplMutexDestroy(&mutex_);
    delete thread_;
}

int VaskTimerImpl::GetState()
{
    VaskPplMutexLock lock(&mutex_);
    return state_;
}

bool VaskTimerImpl::onWorkerThread() const
{
    return workerKnown_ && PplThreadEqual(PplThreadSelf(), workerId_) != 0;
}

void VaskTimerImpl::cancelQueued()
{
    VaskTimerTask task;
    while (queue_.poll(&task)) {
        task.Cancel(kZeroTime);
    }
}

void VaskTimerImpl::joinWorker()
{
    if (threadStarted_) {
        // The worker set the state to stopped and released the mutex as its last step, so
        // it needs nothing more from us to end.
        thread_->Join(nullptr);
        threadStarted_ = false;
    }
}

int VaskTimerImpl::Schedule(VaskTimerCallback handler, void* arg, int delayMs,
                            VaskTimerCallback cancelHandler, int periodMs)
{
    if (handler == nullptr || delayMs < 1) {
        return VASK_ERR_INVALID;
    }
    VaskPplMutexLock lock(&mutex_);
    if (state_ == STATE_STOPPED || state_ == STATE_STOP_REQUESTED) {
        return VASK_ERR_FAILURE;
    }
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    bool backwards = readingRecorded_ && PplTimeCmp(&now, &lastReading_) < 0;
    // Recorded also after a backward step, so the timer never refuses tasks for good.
    lastReading_ = now;
    readingRecorded_ = true;
    if (backwards) {
        return VASK_ERR_CLOCK_BACKWARDS;
    }
    PplTime due = now;
    PplTimeAddMSec(&due, static_cast<unsigned int>(delayMs));
    VaskTimerTask task(due, handler, arg, cancelHandler);
    task.SetPeriod(periodMs);
    if (!queue_.offer(task)) {
        return VASK_ERR_FAILURE;
    }
    state_ = STATE_RUNNING;
    PplCondBroadCast(&stateCond_);
    return VASK_OK;
}

int VaskTimerImpl::Cancel(VaskTimerCallback handler, void* arg, VaskTimerCallback cancelHandler)
{
    VaskPplMutexLock lock(&mutex_);
    VaskTimerTask probe(kZeroTime, handler, arg, cancelHandler);
    if (queue_.remove(probe)) {
        probe.Cancel(kZeroTime);
    }
    // From the task's own handler the running execution is the caller itself: the queued
    // copies are gone, so it will not run again, and there is nothing to wait for.
    if (running_ != nullptr && *running_ == probe && !onWorkerThread()) {
        cancelWaiting_ = true;
        while (cancelWaiting_ && running_ != nullptr && *running_ == probe) {
            PplCondWait(&cancelCond_, &mutex_);
        }
    }
    return VASK_OK;
}

int VaskTimerImpl::Start()
{
    VaskPplMutexLock lock(&mutex_);
    if (state_ != STATE_STOPPED) {
        return VASK_ERR_FAILURE;
    }
    joinWorker(); // left by a Stop from a handler
    if (thread_ == nullptr) {
        thread_ = factory_.CreateThread(&worker_);
        if (thread_ == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    int rc = thread_->Start();
    if (rc != VASK_OK) {
        delete thread_;
        thread_ = nullptr;
        return rc;
    }
    threadStarted_ = true;
    state_ = STATE_RUNNING;
    return VASK_OK;
}

int VaskTimerImpl::Stop()
{
    VaskPplMutexLock lock(&mutex_);
    if (onWorkerThread()) {
        // From a handler: the worker cannot be joined by itself. Mark the stop; the worker
        // leaves once the handler returns, and the owner's Stop or the destructor joins it.
        if (state_ == STATE_RUNNING || state_ == STATE_WAITING) {
            state_ = STATE_STOP_REQUESTED;
            PplCondBroadCast(&stateCond_);
        }
        cancelQueued();
        return VASK_OK;
    }
    if (state_ != STATE_STOPPED) {
        state_ = STATE_STOP_REQUESTED;
        PplCondBroadCast(&stateCond_);
        while (state_ == STATE_STOP_REQUESTED) {
            PplCondWait(&stateCond_, &mutex_);
        }
    }
    joinWorker();
    cancelQueued();
    return VASK_OK;
}

int VaskTimerImpl::Run()
{
    VaskPplMutexLock lock(&mutex_);
    workerId_ = PplThreadSelf();
    workerKnown_ = true;
    VaskTimerTask task;
    for (;;) {
        if (state_ == STATE_STOP_REQUESTED) {
            state_ = STATE_STOPPED;
            workerKnown_ = false;
            PplCondBroadCast(&stateCond_);
            return 0;
        }
        if (queue_.isEmpty()) {
            state_ = STATE_WAITING;
            while (state_ == STATE_WAITING) {
                PplCondWait(&stateCond_, &mutex_);
            }
            continue;
        }
        queue_.peek(&task);
        PplTime now;
        if (PplGetTickTime(&now) != PPL_STATUS_OK) {
            // No reading: look again a little later rather than spin.
            state_ = STATE_WAITING;
            PplCondTimedWait(&stateCond_, &mutex_, 100);
            if (state_ == STATE_WAITING) {
                state_ = STATE_RUNNING;
            }
            continue;
        }
        lastReading_ = now;
        readingRecorded_ = true;

        if (PplTimeCmp(&task.GetDueTime(), &now) > 0) {
            int span = waitSpanMs(task.GetDueTime(), now);
            state_ = STATE_WAITING;
            PplStatus rc = PplCondTimedWait(&stateCond_, &mutex_, span);
            if (rc != PPL_STATUS_OK && rc != PPL_STATUS_TIMED_OUT) {
                // A wait that fails at once must not turn into a busy loop.
                PplMutexUnlock(&mutex_);
                PplThreadSleep(span < 50 ? static_cast<unsigned int>(span) : 50u);
                PplMutexLock(&mutex_);
            }
            // Woken (by a Schedule, a Stop or spuriously) or timed out: unless a stop was
            // asked for, examine the head again with a fresh reading.
            if (state_ == STATE_WAITING) {
                state_ = STATE_RUNNING;
            }
            continue;
        }

        queue_.poll(&task);
        const PplTime runTime = task.GetDueTime();
        // Queued again before the handler runs, at the previous due time plus the period,
        // so a worker that fell behind runs the missed periods back to back.
        if (task.GetPeriod() >= 0 && task.Update() == VASK_OK) {
            queue_.offer(task);
        }
        running_ = &task;
        PplMutexUnlock(&mutex_);
        task.Execute(runTime);
        PplMutexLock(&mutex_);
        running_ = nullptr;
        if (cancelWaiting_) {
            cancelWaiting_ = false;
            PplCondBroadCast(&cancelCond_);
        }
    }
}
