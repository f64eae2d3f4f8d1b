// VaskThreadPoolExecutor: worker loop, start with full undo, stop with ReleaseAll and join.
#include "VaskThreadPoolExecutor.h"

#include <new>

#include "VaskStatus.h"

VaskThreadPoolExecutor::VaskThreadPoolExecutor(VaskBlockingQueue& queue, VaskThreadFactory& factory,
                                               VaskRejectedExecutionListener* listener)
    : queue_(queue), factory_(factory), listener_(listener), corePoolSize_(0), maximumPoolSize_(0),
      keepAlive_(0), runnable_(this), threads_(nullptr), state_(STATE_STOPPED)
{
    PplMutexInit(&mutex_);
}

VaskThreadPoolExecutor::~VaskThreadPoolExecutor()
{
    Stop(false);
    // Left over only by a failed or concurrent stop: make sure no worker still runs.
    if (threads_ != nullptr) {
        for (int i = threads_->size() - 1; i >= 0; --i) {
            threads_->get(i)->Join(nullptr);
        }
        PplMutexLock(&mutex_);
        deleteThreads();
        PplMutexUnlock(&mutex_);
    }
    PplMutexDestroy(&mutex_);
}

void VaskThreadPoolExecutor::BeforeExecute(VaskThreadRunnable* /*task*/) {}

void VaskThreadPoolExecutor::AfterExecute(VaskThreadRunnable* /*task*/) {}

int VaskThreadPoolExecutor::GetState()
{
    PplMutexLock(&mutex_);
    int state = state_;
    PplMutexUnlock(&mutex_);
    return state;
}

int VaskThreadPoolExecutor::vaskThreadPoolRunnable::Run()
{
    VaskThreadPoolExecutor* ex = executor_;
    for (;;) {
        PplMutexLock(&ex->mutex_);
        if (ex->state_ != STATE_RUNNING) {
            PplMutexUnlock(&ex->mutex_);
            return 0;
        }
        VaskThreadRunnable* task = static_cast<VaskThreadRunnable*>(ex->queue_.Take(&ex->mutex_));
        if (ex->state_ != STATE_RUNNING) {
            PplMutexUnlock(&ex->mutex_);
            if (task != nullptr) {
                // Handed out after the stop: the hooks see it, it does not run.
                ex->BeforeExecute(task);
                ex->AfterExecute(task);
            }
            return 0;
        }
        PplMutexUnlock(&ex->mutex_);
        if (task == nullptr) {
            continue;
        }
        ex->BeforeExecute(task);
        task->Run();
        ex->AfterExecute(task);
    }
}

void VaskThreadPoolExecutor::Execute(VaskThreadRunnable* task)
{
    if (task == nullptr) {
        return;
    }
    PplMutexLock(&mutex_);
    bool queued = queue_.Offer(task);
    PplMutexUnlock(&mutex_);
    if (!queued && listener_ != nullptr) {
        listener_->RejectedExecution(task, *this);
    }
}

void VaskThreadPoolExecutor::deleteThreads()
{
    if (threads_ == nullptr) {
        return;
    }
    for (int i = threads_->size() - 1; i >= 0; --i) {
        delete threads_->get(i);
    }
    threads_->clear();
    delete threads_;
    threads_ = nullptr;
}

int VaskThreadPoolExecutor::Start(int corePoolSize, int maximumPoolSize, int keepAlive)
{
    if (corePoolSize < 1 || maximumPoolSize < 1 || corePoolSize > maximumPoolSize || keepAlive < 0) {
        return VASK_ERR_INVALID;
    }
    PplMutexLock(&mutex_);
    if (state_ != STATE_STOPPED || threads_ != nullptr) {
        PplMutexUnlock(&mutex_);
        return VASK_ERR_STATE;
    }
    threads_ = new (std::nothrow) VaskArrayListT<VaskThread*>(maximumPoolSize);
    if (threads_ == nullptr) {
        PplMutexUnlock(&mutex_);
        return VASK_ERR_NO_MEMORY;
    }
    corePoolSize_ = corePoolSize;
    maximumPoolSize_ = maximumPoolSize;
    keepAlive_ = keepAlive;

    for (int i = 0; i < corePoolSize; ++i) {
        VaskThread* thread = factory_.CreateThread(&runnable_);
        if (thread == nullptr) {
            deleteThreads();
            PplMutexUnlock(&mutex_);
            return VASK_ERR_CREATE;
        }
        if (!threads_->add(thread)) {
            delete thread;
            deleteThreads();
            PplMutexUnlock(&mutex_);
            return VASK_ERR_NO_MEMORY;
        }
    }

    for (int i = threads_->size() - 1; i >= 0; --i) {
        int rc = threads_->get(i)->Start();
        if (rc == VASK_OK) {
            continue;
        }
        // The threads after i run already; the state is still stopped, so they leave their
        // loop as soon as they get the mutex.
        int count = threads_->size();
        for (int j = i + 1; j < count; ++j) {
            threads_->get(j)->Stop();
        }
        queue_.ReleaseAll();
        PplMutexUnlock(&mutex_);
        for (int j = i + 1; j < count; ++j) {
            threads_->get(j)->Join(nullptr);
        }
        PplMutexLock(&mutex_);
        deleteThreads();
        PplMutexUnlock(&mutex_);
        return rc;
    }
    state_ = STATE_RUNNING;
    PplMutexUnlock(&mutex_);
    return VASK_OK;
}

void VaskThreadPoolExecutor::Stop(bool /*now*/)
{
    PplMutexLock(&mutex_);
    if (state_ != STATE_RUNNING || threads_ == nullptr) {
        PplMutexUnlock(&mutex_);
        return;
    }
    for (int i = threads_->size() - 1; i >= 0; --i) {
        threads_->get(i)->Stop();
    }
    state_ = STATE_STOPPING;
    queue_.ReleaseAll();
    // Only this thread changes the list while the state is stopping.
    VaskArrayListT<VaskThread*>* threads = threads_;
    PplMutexUnlock(&mutex_);

    for (int i = threads->size() - 1; i >= 0; --i) {
        threads->get(i)->Join(nullptr);
    }

    PplMutexLock(&mutex_);
    deleteThreads();
    state_ = STATE_STOPPED;
    PplMutexUnlock(&mutex_);
}

bool VaskThreadPoolExecutor::Remove(VaskThreadRunnable* task)
{
    if (task == nullptr) {
        return false;
    }
    PplMutexLock(&mutex_);
    bool removed = queue_.Remove(task);
    PplMutexUnlock(&mutex_);
    return removed;
}
