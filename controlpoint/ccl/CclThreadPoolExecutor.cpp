// The command executor's hooks.
#include "CclThreadPoolExecutor.h"

#include "CclAdvertisementCommand.h"

CclThreadPoolExecutor::CclThreadPoolExecutor(CclBlockingQueue& queue, VaskThreadFactory& factory,
                                             VaskRejectedExecutionListener* listener)
    : VaskThreadPoolExecutor(queue, factory, listener, VASK_LOCK_RANK_CCL_EXECUTOR, "CclThreadPoolExecutor"),
      m_queue(queue)
{
}

CclThreadPoolExecutor::~CclThreadPoolExecutor()
{
    // The workers call the hooks of this class: they must end before it is gone.
    Stop(false);
}

void CclThreadPoolExecutor::BeforeExecute(VaskThreadRunnable* task)
{
    (void)task;
}

void CclThreadPoolExecutor::AfterExecute(VaskThreadRunnable* task)
{
    if (task == nullptr) {
        return;
    }
    CclAdvertisementCommand* command = static_cast<CclAdvertisementCommand*>(task);
    m_queue.CommandFinished(command);
    CclCommandClient* client = command->GetClient();
    if (client != nullptr) {
        client->Dispose(command);
    } else {
        delete command;
    }
}
