// The unit of work of the base library's threads and executors: a Run that a thread calls
// once, and a Stop that another thread calls to make a blocking Run return.
#ifndef VASK_THREAD_RUNNABLE_H
#define VASK_THREAD_RUNNABLE_H

class VaskThreadRunnable
{
  public:
    virtual ~VaskThreadRunnable() {}
    // Runs on the thread; its result is not passed on by VaskThread.
    virtual int Run() = 0;
    // Called from another thread while Run may be running; must be safe against it.
    virtual void Stop() = 0;
};

#endif
