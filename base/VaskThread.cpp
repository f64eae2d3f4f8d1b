// VaskThread: a platform thread per Start that calls the object's Run once.
#include "VaskThread.h"

#include <new>

#include "VaskStatus.h"

VaskThread::VaskThread() : VaskThread(nullptr) {}

VaskThread::VaskThread(VaskThreadRunnable* runnable)
    : thread_(nullptr), runnable_(runnable), stackSize_(DEFAULT_STACK_SIZE), priority_(DEFAULT_PRIORITY)
{
}

VaskThread::~VaskThread()
{
    // Last resort only: a derived Run must have been stopped and joined by the derived
    // destructor (see the header).
    if (thread_ != nullptr) {
        Join(nullptr);
    }
}

int VaskThread::Run()
{
    return runnable_ != nullptr ? runnable_->Run() : 0;
}

void VaskThread::Stop()
{
    if (runnable_ != nullptr) {
        runnable_->Stop();
    }
}

void* VaskThread::threadMain(void* self)
{
    static_cast<VaskThread*>(self)->Run();
    return nullptr;
}

int VaskThread::Start()
{
    if (thread_ != nullptr) {
        return VASK_ERR_STATE;
    }
    PplThread* handle = new (std::nothrow) PplThread();
    if (handle == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    PplStatus rc = PplThreadCreate(handle, &VaskThread::threadMain, this, priority_, stackSize_);
    if (rc != PPL_STATUS_OK) {
        delete handle;
        return rc;
    }
    thread_ = handle;
    return VASK_OK;
}

int VaskThread::Join(int* /*result*/)
{
    if (thread_ == nullptr) {
        return VASK_ERR_STATE;
    }
    PplStatus rc = PplThreadJoin(thread_);
    delete thread_;
    thread_ = nullptr;
    return rc;
}
