// The GENA executor: finished and refused tasks are deleted here.
#include "CclGenaThreadPoolExecutor.h"

namespace
{
// Set by the rejection listener, which runs synchronously inside Execute on the same thread.
thread_local bool t_refused = false;
} // namespace

CclGenaThreadPoolExecutor::CclGenaThreadPoolExecutor(VaskBlockingQueue& queue, VaskThreadFactory& factory)
    : VaskThreadPoolExecutor(queue, factory, &m_deleter, VASK_LOCK_RANK_CCL_EXECUTOR,
                             "CclGenaThreadPoolExecutor")
{
}

void CclGenaThreadPoolExecutor::BeforeExecute(VaskThreadRunnable*) {}

void CclGenaThreadPoolExecutor::AfterExecute(VaskThreadRunnable* task)
{
    delete task;
}

bool CclGenaThreadPoolExecutor::Submit(VaskThreadRunnable* task)
{
    if (task == nullptr) {
        return false;
    }
    t_refused = false;
    Execute(task);
    const bool refused = t_refused;
    t_refused = false;
    return !refused;
}

void CclGenaThreadPoolExecutor::cclGenaRejectionDeleter::RejectedExecution(VaskThreadRunnable* task,
                                                                           VaskThreadPoolExecutor&)
{
    t_refused = true;
    delete task;
}
