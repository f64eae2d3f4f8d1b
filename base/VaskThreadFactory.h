// Creates the VaskThread objects of executors, timers and monitors with a fixed stack size
// and priority, so that one place decides how the library's long-running threads are made.
#ifndef VASK_THREAD_FACTORY_H
#define VASK_THREAD_FACTORY_H

#include "VaskThread.h"

class VaskThreadFactory
{
  public:
    virtual ~VaskThreadFactory() {}
    // A new thread object bound to the runnable, not started, owned by the caller; null
    // when it cannot be made.
    virtual VaskThread* CreateThread(VaskThreadRunnable* runnable) = 0;
};

class VaskThreadFactoryImpl : public VaskThreadFactory
{
  public:
    // A stack size of -1 selects 1 MiB and a priority of -1 selects 127; every other value
    // is kept as given.
    VaskThreadFactoryImpl(int stackSize, int priority);
    ~VaskThreadFactoryImpl() override {}

    VaskThread* CreateThread(VaskThreadRunnable* runnable) override;

    int GetStackSize() const { return stackSize_; }
    int GetPriority() const { return priority_; }

  private:
    int stackSize_;
    int priority_;
};

#endif
