// The GENA executor of the application control point: runs subscribe tasks and deletes
// each when it finished; a task that its queue refuses is deleted at once and never runs.
#ifndef CCL_GENA_THREAD_POOL_EXECUTOR_H
#define CCL_GENA_THREAD_POOL_EXECUTOR_H

#include "VaskThreadPoolExecutor.h"

class CclGenaThreadPoolExecutor : public VaskThreadPoolExecutor
{
  public:
    CclGenaThreadPoolExecutor(VaskBlockingQueue& queue, VaskThreadFactory& factory);
    ~CclGenaThreadPoolExecutor() override {}

    void BeforeExecute(VaskThreadRunnable* task) override;
    void AfterExecute(VaskThreadRunnable* task) override;
    // Execute that tells whether the queue took the task: false when it was refused (and
    // deleted). The task must not be used after the call either way.
    bool Submit(VaskThreadRunnable* task);

  private:
    // Deletes refused tasks on the caller's thread, after the executor's mutex is released.
    class cclGenaRejectionDeleter : public VaskRejectedExecutionListener
    {
      public:
        void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor& executor) override;
    };

    cclGenaRejectionDeleter m_deleter;
};

#endif
