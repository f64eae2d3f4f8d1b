// VaskThreadPoolExecutor: worker loop, start with full undo, stop with ReleaseAll and join.
#include "VaskThreadPoolExecutor.h"

#include <new>

#include "VaskStatus.h"

// Runs queued tasks on a fixed group of threads that all share one runnable, and so one loop.
// Execute puts a task into the caller's queue; a worker takes it and runs it between the two
// hooks. The mutex ties the parts together: workers read the state under it before and after each
// take, and Start and Stop change the state under it. The thread list exists from Start until Stop
// has joined the workers, and a new Start needs both the stopped state and no list.
VaskThreadPoolExecutor::VaskThreadPoolExecutor(VaskBlockingQueue& queue, VaskThreadFactory& factory,
                                               VaskRejectedExecutionListener* listener, VaskLockRank rank,
                                               const char* rankName)
    : queue_(queue), factory_(factory), listener_(listener), mutex_(rank, rankName), corePoolSize_(0),
      maximumPoolSize_(0), keepAlive_(0), runnable_(this), threads_(nullptr), state_(STATE_STOPPED)
{
}

VaskThreadPoolExecutor::~VaskThreadPoolExecutor()
{
    // Virtual calls no longer reach a derived class here, so one whose hooks must see the last
    // tasks has to call Stop in its own destructor.
    Stop(false);
    // Left over only by a failed or concurrent stop: make sure no worker still runs.
    if (threads_ != nullptr) {
        for (int i = threads_->size() - 1; i >= 0; --i) {
            threads_->get(i)->Join(nullptr);
        }
        mutex_.Lock();
        deleteThreads();
        mutex_.Unlock();
    }
}

void VaskThreadPoolExecutor::BeforeExecute(VaskThreadRunnable* /*task*/) {}

// The default does not delete the task, so without an override a finished task stays with its
// owner.
void VaskThreadPoolExecutor::AfterExecute(VaskThreadRunnable* /*task*/) {}

int VaskThreadPoolExecutor::GetState()
{
    mutex_.Lock();
    int state = state_;
    mutex_.Unlock();
    return state;
}

int VaskThreadPoolExecutor::vaskThreadPoolRunnable::Run()
{
    VaskThreadPoolExecutor* ex = executor_;
    for (;;) {
        ex->mutex_.Lock();
        if (ex->state_ != STATE_RUNNING) {
            ex->mutex_.Unlock();
            return 0;
        }
        // Take gets the mutex so that it can let go of it while waiting; otherwise Execute and
        // Stop could never get in. The state may therefore have changed by the time it returns,
        // hence the second check.
        VaskThreadRunnable* task =
            static_cast<VaskThreadRunnable*>(ex->queue_.Take(ex->mutex_.GetPplMutex()));
        if (ex->state_ != STATE_RUNNING) {
            ex->mutex_.Unlock();
            if (task != nullptr) {
                // Handed out after the stop: the hooks see it, it does not run.
                ex->BeforeExecute(task);
                ex->AfterExecute(task);
            }
            return 0;
        }
        ex->mutex_.Unlock();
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
    mutex_.Lock();
    bool queued = queue_.Offer(task);
    mutex_.Unlock();
    if (!queued && listener_ != nullptr) {
        listener_->RejectedExecution(task, *this);
    }
}

void VaskThreadPoolExecutor::deleteThreads()
{
    if (threads_ == nullptr) {
        return;
    }
    // Also used on a partly filled list, when Start fails midway. No thread may still be running
    // here.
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
    mutex_.Lock();
    if (state_ != STATE_STOPPED || threads_ != nullptr) {
        mutex_.Unlock();
        return VASK_ERR_STATE;
    }
    threads_ = new (std::nothrow) VaskArrayListT<VaskThread*>(maximumPoolSize);
    if (threads_ == nullptr) {
        mutex_.Unlock();
        return VASK_ERR_NO_MEMORY;
    }
    corePoolSize_ = corePoolSize;
    maximumPoolSize_ = maximumPoolSize;
    keepAlive_ = keepAlive;

    for (int i = 0; i < corePoolSize; ++i) {
        VaskThread* thread = factory_.CreateThread(&runnable_);
        if (thread == nullptr) {
            deleteThreads();
            mutex_.Unlock();
            return VASK_ERR_CREATE;
        }
        if (!threads_->add(thread)) {
            delete thread;
            deleteThreads();
            mutex_.Unlock();
            return VASK_ERR_NO_MEMORY;
        }
    }

    // Workers started here block on the mutex in their loop until Start releases it, so none sees
    // the state before it is final.
    for (int i = threads_->size() - 1; i >= 0; --i) {
        int rc = threads_->get(i)->Start();
        if (rc == VASK_OK) {
            continue;
        }
        // The threads after i run already; the state is still stopped, so they leave their
        // loop as soon as they get the mutex.
        int count = threads_->size();
        // With four threads and a failure at i = 1, threads 2 and 3 are stopped and joined, while
        // 0 and 1 never ran and are only deleted.
        for (int j = i + 1; j < count; ++j) {
            threads_->get(j)->Stop();
        }
        queue_.ReleaseAll();
        mutex_.Unlock();
        for (int j = i + 1; j < count; ++j) {
            threads_->get(j)->Join(nullptr);
        }
        mutex_.Lock();
        deleteThreads();
        mutex_.Unlock();
        return rc;
    }
    state_ = STATE_RUNNING;
    mutex_.Unlock();
    return VASK_OK;
}

void VaskThreadPoolExecutor::Stop(bool /*now*/)
{
    mutex_.Lock();
    if (state_ != STATE_RUNNING || threads_ == nullptr) {
        mutex_.Unlock();
        return;
    }
    for (int i = threads_->size() - 1; i >= 0; --i) {
        threads_->get(i)->Stop();
    }
    state_ = STATE_STOPPING;
    queue_.ReleaseAll();
    // Only this thread changes the list while the state is stopping.
    VaskArrayListT<VaskThread*>* threads = threads_;
    mutex_.Unlock();

    // Joined without the mutex, because each worker needs it to see the new state and leave.
    // Meanwhile the stopping state makes a second Stop return at once and Start fail.
    for (int i = threads->size() - 1; i >= 0; --i) {
        threads->get(i)->Join(nullptr);
    }

    mutex_.Lock();
    deleteThreads();
    state_ = STATE_STOPPED;
    mutex_.Unlock();
}

bool VaskThreadPoolExecutor::Remove(VaskThreadRunnable* task)
{
    if (task == nullptr) {
        return false;
    }
    mutex_.Lock();
    // False can also mean that a worker has already taken the task and may be running it, so it is
    // no licence to delete the task.
    bool removed = queue_.Remove(task);
    mutex_.Unlock();
    return removed;
}
