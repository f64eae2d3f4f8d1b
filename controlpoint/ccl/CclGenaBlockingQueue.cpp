// The GENA executor's queue.
#include "CclGenaBlockingQueue.h"

#include <new>

// Offer appends under the mutex and then posts the semaphore; Take waits for a post and removes
// the head under the same mutex. The semaphore only wakes workers, while the list decides whether
// there is work, so the two counts may differ. A capacity below 1 becomes 1.
CclGenaBlockingQueue::CclGenaBlockingQueue(int capacity, int)
    : m_capacity(capacity < 1 ? 1 : capacity),
      m_tasks(new (std::nothrow) VaskArrayListT<VaskThreadRunnable*>(capacity < 1 ? 1 : capacity)),
      m_mutex(VASK_LOCK_RANK_CCL_QUEUE, "CclGenaBlockingQueue"), m_waiters(0)
{
    PplSemInit(&m_semaphore, 0);
}

CclGenaBlockingQueue::~CclGenaBlockingQueue()
{
    if (m_tasks) {
        for (int i = 0; i < m_tasks->size(); ++i) {
            delete m_tasks->get(i);
        }
        m_tasks->clear();
    }
    PplSemDestroy(&m_semaphore);
}

bool CclGenaBlockingQueue::Offer(void* task)
{
    if (task == nullptr || !m_tasks) {
        return false;
    }
    {
        VaskMutexGuard guard(m_mutex);
        if (m_tasks->size() >= m_capacity || !m_tasks->add(static_cast<VaskThreadRunnable*>(task))) {
            return false;
        }
    }
    PplSemSignal(&m_semaphore);
    return true;
}

bool CclGenaBlockingQueue::Put(void* task, int)
{
    // The timeout is ignored: a full queue refuses at once instead of waiting for room.
    return Offer(task);
}

void* CclGenaBlockingQueue::Take(PplMutex* mutex)
{
    if (!m_tasks) {
        return nullptr;
    }
    {
        VaskMutexGuard guard(m_mutex);
        ++m_waiters;
    }
    // The executor's mutex is released while we wait, so that Execute and Stop get through.
    if (mutex != nullptr) {
        PplMutexUnlock(mutex);
    }
    PplSemWait(&m_semaphore);
    if (mutex != nullptr) {
        // Retaken before our own mutex, which keeps the order of executor mutex first, ours
        // second.
        PplMutexLock(mutex);
    }
    VaskMutexGuard guard(m_mutex);
    --m_waiters;
    if (m_tasks->isEmpty()) {
        return nullptr; // woken by ReleaseAll, or the task was removed
    }
    VaskThreadRunnable* task = m_tasks->get(0);
    m_tasks->removeAt(0);
    return task;
}

bool CclGenaBlockingQueue::Remove(void* task)
{
    if (task == nullptr || !m_tasks) {
        return false;
    }
    VaskMutexGuard guard(m_mutex);
    // The post made for this task stays in the semaphore, so a later Take can wake to an empty
    // list.
    return m_tasks->remove(static_cast<VaskThreadRunnable*>(task));
}

void CclGenaBlockingQueue::ReleaseAll()
{
    int posts = 0;
    {
        VaskMutexGuard guard(m_mutex);
        // A worker counts as a waiter before it reaches the semaphore, so it gets a post too. With
        // 2 waiters 3 posts are made.
        posts = m_waiters + 1;
    }
    for (int i = 0; i < posts; ++i) {
        PplSemSignal(&m_semaphore);
    }
}

int CclGenaBlockingQueue::Size()
{
    if (!m_tasks) {
        return 0;
    }
    VaskMutexGuard guard(m_mutex);
    return m_tasks->size();
}

int CclGenaBlockingQueue::DrainTo(void**, int)
{
    return 0;
}
