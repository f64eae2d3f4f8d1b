// The executor of the control point's advertisement and M-SEARCH commands: a worker pool over
// a CclBlockingQueue that finishes each command in the queue and disposes of it through its
// client once it ran.
#ifndef CCL_THREAD_POOL_EXECUTOR_H
#define CCL_THREAD_POOL_EXECUTOR_H

#include "CclBlockingQueue.h"
#include "VaskThreadFactory.h"
#include "VaskThreadPoolExecutor.h"

class CclThreadPoolExecutor : public VaskThreadPoolExecutor
{
  public:
    // The queue and the factory must outlive the executor; the listener (not owned) takes
    // the commands the queue refuses.
    CclThreadPoolExecutor(CclBlockingQueue& queue, VaskThreadFactory& factory,
                          VaskRejectedExecutionListener* listener);
    ~CclThreadPoolExecutor() override;

    void BeforeExecute(VaskThreadRunnable* task) override;
    // Tells the queue the command finished, then hands it to its client's Dispose (a command
    // without a client is deleted here).
    void AfterExecute(VaskThreadRunnable* task) override;

  private:
    CclBlockingQueue& m_queue;
};

#endif
