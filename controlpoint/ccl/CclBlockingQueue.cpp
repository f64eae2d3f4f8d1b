// The command queue: duplicate and stop rules on offer, hold-back of the keys that execute.
#include "CclBlockingQueue.h"

#include <new>

#include "CclAdvertisementCommand.h"

namespace
{

// Keeps waiting and executing commands in two lists under one mutex and wakes workers through a
// semaphore. Offer adds to the waiting list and posts, Take uses one post to move a command to the
// executing list, and CommandFinished removes it there. A Take that finds only commands whose keys
// are executing raises m_heldBack, and CommandFinished turns that count back into posts. The
// executing list holds plain pointers whose keys Take reads, so CommandFinished has to run before
// the command is deleted.
CclAdvertisementCommand* commandOf(VaskThreadRunnable* task)
{
    return static_cast<CclAdvertisementCommand*>(task);
}

} // namespace

CclBlockingQueue::CclBlockingQueue(int capacity, int executingCapacity)
    : m_capacity(capacity), m_queued(nullptr), m_executing(nullptr),
      m_mutex(VASK_LOCK_RANK_CCL_QUEUE, "CclBlockingQueue"), m_waiters(0), m_heldBack(0)
{
    m_queued = new (std::nothrow) VaskArrayListT<VaskThreadRunnable*>(capacity < 1 ? 1 : capacity);
    m_executing =
        new (std::nothrow) VaskArrayListT<VaskThreadRunnable*>(executingCapacity < 1 ? 1 : executingCapacity);
    PplSemInit(&m_semaphore, 0);
}

CclBlockingQueue::~CclBlockingQueue()
{
    PplSemDestroy(&m_semaphore);
    delete m_queued;
    delete m_executing;
}

bool CclBlockingQueue::Offer(void* task)
{
    if (task == nullptr) {
        return false;
    }
    VaskThreadRunnable* runnable = static_cast<VaskThreadRunnable*>(task);
    CclAdvertisementCommand* command = commandOf(runnable);
    VaskMutexGuard guard(m_mutex);
    if (m_queued == nullptr || m_queued->size() >= m_capacity) {
        return false;
    }
    // Only the newest queued command of the same key decides.
    CclAdvertisementCommand* stoppable = nullptr;
    // Searched from the back, so the latest intent counts: with an alive and a byebye of one key
    // queued, another alive meets the byebye first and is accepted, and a further byebye then
    // stops only that newest alive.
    for (int i = m_queued->size() - 1; i >= 0; --i) {
        CclAdvertisementCommand* queued = commandOf(m_queued->get(i));
        if (queued->GetKey() != command->GetKey()) {
            continue;
        }
        if (queued->GetKind() == command->GetKind()) {
            return false;
        }
        if (queued->GetKind() == CclAdvertisementCommand::KIND_ALIVE &&
            command->GetKind() == CclAdvertisementCommand::KIND_BYEBYE) {
            stoppable = queued;
        }
        break;
    }
    if (!m_queued->add(runnable)) {
        return false;
    }
    // Marked only after add succeeded; a refused byebye must not cost the device its waiting
    // alive.
    if (stoppable != nullptr) {
        stoppable->MarkStopped();
    }
    PplSemSignal(&m_semaphore);
    return true;
}

bool CclBlockingQueue::Put(void* task, int timeoutMs)
{
    (void)timeoutMs;
    return Offer(task);
}

void* CclBlockingQueue::Take(PplMutex* executorMutex)
{
    {
        VaskMutexGuard guard(m_mutex);
        // Counted before the executor's mutex is released, so a ReleaseAll from another thread
        // already posts for this one.
        ++m_waiters;
    }
    PplMutexUnlock(executorMutex);
    PplSemWait(&m_semaphore);
    PplMutexLock(executorMutex);

    VaskMutexGuard guard(m_mutex);
    --m_waiters;
    if (m_queued == nullptr || m_executing == nullptr || m_queued->isEmpty()) {
        return nullptr;
    }
    // The first command whose key is not executing: a key's commands keep their order,
    // and a device whose fetch hangs holds back only its own commands, not the others'.
    for (int q = 0; q < m_queued->size(); ++q) {
        VaskThreadRunnable* candidate = m_queued->get(q);
        const VaskString& key = commandOf(candidate)->GetKey();
        bool executing = false;
        for (int i = 0; i < m_executing->size() && !executing; ++i) {
            executing = commandOf(m_executing->get(i))->GetKey() == key;
        }
        if (executing) {
            continue;
        }
        if (!m_executing->add(candidate)) {
            // The command stays queued, so the used post is given back and a later Take can try
            // again.
            PplSemSignal(&m_semaphore);
            return nullptr;
        }
        (void)m_queued->removeAt(q);
        return candidate;
    }
    // This post is used up; CommandFinished of an executing command gives it back.
    ++m_heldBack;
    return nullptr;
}

bool CclBlockingQueue::Remove(void* task)
{
    if (task == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_mutex);
    // The removed command's post stays in the semaphore, so a later Take may wake to an empty
    // queue and return null.
    return m_queued != nullptr && m_queued->remove(static_cast<VaskThreadRunnable*>(task));
}

void CclBlockingQueue::ReleaseAll()
{
    VaskMutexGuard guard(m_mutex);
    for (int i = 0; i <= m_waiters; ++i) {
        PplSemSignal(&m_semaphore);
    }
}

int CclBlockingQueue::Size()
{
    VaskMutexGuard guard(m_mutex);
    return m_queued != nullptr ? m_queued->size() : 0;
}

int CclBlockingQueue::DrainTo(void** out, int max)
{
    (void)out;
    (void)max;
    return 0;
}

void CclBlockingQueue::CommandFinished(CclAdvertisementCommand* command)
{
    VaskMutexGuard guard(m_mutex);
    if (m_executing != nullptr && command != nullptr) {
        (void)m_executing->remove(command);
    }
    // Every held-back post returns at once: with two takes held back, two posts follow, and a take
    // that still finds only executing keys counts itself again.
    for (int i = 0; i < m_heldBack; ++i) {
        PplSemSignal(&m_semaphore);
    }
    m_heldBack = 0;
}

int CclBlockingQueue::GetWaiters()
{
    VaskMutexGuard guard(m_mutex);
    return m_waiters;
}

int CclBlockingQueue::GetHeldBack()
{
    VaskMutexGuard guard(m_mutex);
    return m_heldBack;
}

int CclBlockingQueue::GetExecuting()
{
    VaskMutexGuard guard(m_mutex);
    return m_executing != nullptr ? m_executing->size() : 0;
}
