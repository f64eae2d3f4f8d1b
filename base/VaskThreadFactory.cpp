// VaskThreadFactoryImpl: thread objects with the factory's stack size and priority.
#include "VaskThreadFactory.h"

#include <new>

// Makes thread objects that share one stack size and priority. The constructor turns -1 into
// VaskThread's defaults once, and CreateThread copies the stored values into each new object,
// which the caller must still Start.
VaskThreadFactoryImpl::VaskThreadFactoryImpl(int stackSize, int priority)
    : stackSize_(stackSize == -1 ? static_cast<int>(VaskThread::DEFAULT_STACK_SIZE) : stackSize),
      priority_(priority == -1 ? static_cast<int>(VaskThread::DEFAULT_PRIORITY) : priority)
{
}

VaskThread* VaskThreadFactoryImpl::CreateThread(VaskThreadRunnable* runnable)
{
    VaskThread* thread = new (std::nothrow) VaskThread(runnable);
    if (thread != nullptr) {
        thread->SetStackSize(stackSize_);
        thread->SetPriority(priority_);
    }
    return thread;
}
