// VaskFsmEventDispatcher: machine registration, event intake and the dispatch loop.
#include "VaskFsmEventDispatcher.h"

#include "PplLog.h"
#include "PplThread.h"
#include "VaskStatus.h"

namespace
{

const unsigned int kWaitRetryMs = 10;

} // namespace

VaskFsmEventDispatcher::VaskFsmEventDispatcher(VaskFsmEventQueue* queue)
    : m_mutex(), m_queue(queue), m_fsms(1), m_stop(true), m_stopMutex()
{
}

VaskFsmEventDispatcher::~VaskFsmEventDispatcher() {}

int VaskFsmEventDispatcher::AddFsm(VaskFsm* fsm)
{
    if (fsm == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(m_mutex);
    if (m_fsms.contains(fsm) || !m_fsms.add(fsm)) {
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int VaskFsmEventDispatcher::RemoveFsm(VaskFsm* fsm)
{
    if (fsm == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(m_mutex);
    return m_fsms.remove(fsm) ? VASK_OK : VASK_ERR_FAILURE;
}

int VaskFsmEventDispatcher::Init()
{
    {
        VaskMutexGuard lock(m_mutex);
        for (int i = 0; i < m_fsms.size(); ++i) {
            int rc = m_fsms.get(i)->Init();
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }
    VaskMutexGuard lock(m_stopMutex);
    m_stop.store(false);
    return VASK_OK;
}

int VaskFsmEventDispatcher::Enqueue(const VaskFsmEvent& event)
{
    VaskMutexGuard lock(m_stopMutex);
    if (m_stop.load() || m_queue == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int rc = m_queue->Enqueue(event);
    if (rc != VASK_OK) {
        return rc;
    }
    // Under the stop lock: once StopDispatch has set the flag no sender touches the wake-up.
    Signal();
    return VASK_OK;
}

int VaskFsmEventDispatcher::StopDispatch()
{
    {
        VaskMutexGuard lock(m_stopMutex);
        m_stop.store(true);
    }
    Signal();
    return VASK_OK;
}

int VaskFsmEventDispatcher::Lock()
{
    return m_mutex.Lock();
}

int VaskFsmEventDispatcher::Unlock()
{
    return m_mutex.Unlock();
}

void VaskFsmEventDispatcher::drain()
{
    if (m_queue == nullptr) {
        return;
    }
    VaskMutexGuard lock(m_mutex);
    while (VaskFsmEvent* event = m_queue->Dequeue()) {
        delete event;
    }
}

int VaskFsmEventDispatcher::StartDispatch()
{
    if (m_stop.load()) {
        // The thread may begin only after a stop; what was queued before it still goes.
        drain();
        return VASK_ERR_FAILURE;
    }
    for (;;) {
        if (!Wait()) {
            // A failing wait would otherwise turn the loop into a busy spin; the stop flag is
            // still honoured without a wake-up.
            PPL_LOG(PPL_LOG_ERROR, "event dispatcher: waiting for events failed; retrying");
            PplThreadSleep(kWaitRetryMs);
            if (!m_stop.load()) {
                continue;
            }
        }
        Lock();
        if (m_stop.load()) {
            break;
        }
        VaskFsmEvent* event = m_queue != nullptr ? m_queue->Dequeue() : nullptr;
        if (event != nullptr) {
            for (int i = 0; i < m_fsms.size(); ++i) {
                m_fsms.get(i)->Dispatch(*event);
            }
            delete event;
        }
        Unlock();
    }
    Unlock();
    // Every event stored before the flag was set is in the queue now; none can follow.
    drain();
    return VASK_OK;
}
