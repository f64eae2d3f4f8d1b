// A joinable thread object of the base library: it runs a VaskThreadRunnable (or its own
// overridden Run) on a platform thread, once per Start, until Join.
#ifndef VASK_THREAD_H
#define VASK_THREAD_H

#include "PplThread.h"
#include "VaskThreadRunnable.h"

// Either wraps a runnable (not owned) or is derived from with Run (and Stop) overridden.
//
// A class that derives from VaskThread and overrides Run must Stop and Join in its own
// destructor. The base destructor runs after the derived members are destroyed while Run
// may still be using them, so the join there is only a last resort, not a safe shutdown.
//
// Start, Join and the setters belong to the owning thread; Stop may come from any thread.
class VaskThread : public VaskThreadRunnable
{
  public:
    enum { DEFAULT_STACK_SIZE = 1048576, DEFAULT_PRIORITY = 127 };

    VaskThread();
    explicit VaskThread(VaskThreadRunnable* runnable);
    ~VaskThread() override;

    VaskThread(const VaskThread&) = delete;
    VaskThread& operator=(const VaskThread&) = delete;

    // Forward to the runnable: Run returns 0 and Stop does nothing without one.
    int Run() override;
    void Stop() override;

    // Passed to PplThreadCreate at the next Start.
    void SetStackSize(int stackSize) { stackSize_ = stackSize; }
    int GetStackSize() const { return stackSize_; }
    void SetPriority(int priority) { priority_ = priority; }
    int GetPriority() const { return priority_; }

    // Starts a thread that calls Run() once. VASK_ERR_STATE when already started,
    // VASK_ERR_NO_MEMORY for the handle, else PplThreadCreate's status unchanged (the
    // object then stays not started and may be started again).
    int Start();
    // Waits for the thread and releases it, so the object may be started again.
    // VASK_ERR_STATE when not started, else PplThreadJoin's status. result is not written.
    int Join(int* result = nullptr);
    bool IsStarted() const { return thread_ != nullptr; }

  private:
    static void* threadMain(void* self);

    PplThread* thread_;            // owned; present only between Start and Join
    VaskThreadRunnable* runnable_; // not owned, may be null
    int stackSize_;
    int priority_;
};

#endif
