// VaskImsEventDispatcher: the dispatch thread and its semaphore.
#include "VaskImsEventDispatcher.h"

#include <new>

#include "VaskStatus.h"

// Runs the generic dispatch loop on its own thread, with a semaphore counting the queued events.
// Init makes the semaphore and the thread object, StartDispatch starts the thread, and Run enters
// the base loop, which blocks in Wait until Signal posts. StopDispatch sets the flag, posts once
// more and joins. The semaphore outlives the stop and goes in the destructor, so a second Init
// after a stop is refused.
VaskImsEventDispatcher::VaskImsEventDispatcher(VaskFsmEventQueue* queue, int stackSize, int priority)
    : VaskFsmEventDispatcher(queue), m_sem(nullptr), m_thread(nullptr), m_stackSize(stackSize),
      m_priority(priority)
{
}

VaskImsEventDispatcher::~VaskImsEventDispatcher()
{
    if (m_thread != nullptr) {
        // Without a stop the thread would wait for the semaphore for good.
        StopDispatch();
    }
    destroySemaphore();
}

void VaskImsEventDispatcher::destroySemaphore()
{
    if (m_sem != nullptr) {
        PplSemDestroy(m_sem);
        delete m_sem;
        m_sem = nullptr;
    }
}

int VaskImsEventDispatcher::Init()
{
    if (m_sem != nullptr || m_thread != nullptr) {
        return VASK_ERR_FAILURE;
    }
    m_sem = new (std::nothrow) PplSem;
    if (m_sem == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (PplSemInit(m_sem, 0) != PPL_STATUS_OK) {
        delete m_sem;
        m_sem = nullptr;
        return VASK_ERR_FAILURE;
    }
    m_thread = new (std::nothrow) VaskThread(this);
    if (m_thread == nullptr) {
        destroySemaphore();
        return VASK_ERR_NO_MEMORY;
    }
    m_thread->SetStackSize(m_stackSize);
    m_thread->SetPriority(m_priority);
    // Comes last because it clears the stop flag: from then on Enqueue posts the semaphore, which
    // must exist. Three events queued before StartDispatch leave a count of 3, so the new thread
    // passes Wait three times without blocking.
    int rc = VaskFsmEventDispatcher::Init();
    if (rc != VASK_OK) {
        delete m_thread;
        m_thread = nullptr;
        destroySemaphore();
    }
    return rc;
}

int VaskImsEventDispatcher::StartDispatch()
{
    if (m_thread == nullptr || m_sem == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int rc = m_thread->Start();
    if (rc != VASK_OK) {
        delete m_thread;
        m_thread = nullptr;
        destroySemaphore();
    }
    return rc;
}

int VaskImsEventDispatcher::StopDispatch()
{
    // The flag and the post must precede the join, or Join would wait for a loop still blocked in
    // Wait.
    VaskFsmEventDispatcher::StopDispatch();
    Stop();
    return VASK_OK;
}

void VaskImsEventDispatcher::Stop()
{
    if (m_thread != nullptr) {
        if (m_thread->IsStarted()) {
            m_thread->Join();
        } else if (IsStopping()) {
            drain(); // no loop ran to delete what was queued after Init
        }
        delete m_thread;
        m_thread = nullptr;
    }
}

bool VaskImsEventDispatcher::Wait()
{
    return m_sem != nullptr && PplSemWait(m_sem) == PPL_STATUS_OK;
}

void VaskImsEventDispatcher::Signal()
{
    if (m_sem != nullptr) {
        PplSemSignal(m_sem);
    }
}

int VaskImsEventDispatcher::Run()
{
    return VaskFsmEventDispatcher::StartDispatch();
}
