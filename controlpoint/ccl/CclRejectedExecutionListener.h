// Hands a command that an executor's queue refused back to its client's Dispose. The owner
// gives one such listener to both command executors.
#ifndef CCL_REJECTED_EXECUTION_LISTENER_H
#define CCL_REJECTED_EXECUTION_LISTENER_H

#include "VaskThreadPoolExecutor.h"

class CclRejectedExecutionListener : public VaskRejectedExecutionListener
{
  public:
    ~CclRejectedExecutionListener() override {}
    // The task is a CclAdvertisementCommand; null does nothing.
    void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor& executor) override;
};

#endif
