// Cancellable blocking operations.
#include "upnpBlockingSession.h"

#include "PplThread.h"
#include "VaskStatus.h"

// Runs a derived class's blocking operation so that another thread can cancel it. Execute tests
// the cancel flag and marks itself running in one locked step, then works without the mutex so
// that Cancel can get in. The cancel flag persists and refuses later executions until Uncancel.
upnpBlockingSession::upnpBlockingSession()
    : m_cancelled(false), m_executing(false), m_retryIntervalMs(RETRY_INTERVAL_MS)
{
}

upnpBlockingSession::~upnpBlockingSession() {}

int upnpBlockingSession::Execute()
{
    {
        VaskMutexGuard guard(m_mutex);
        if (m_cancelled) {
            return VASK_ERR_CANCELLED;
        }
        m_executing = true;
    }
    int result = doExecute();
    VaskMutexGuard guard(m_mutex);
    m_executing = false;
    return result;
}

void upnpBlockingSession::Cancel()
{
    m_mutex.Lock();
    m_cancelled = true;
    // Repeats doCancel until it returns 0 or the execution has ended; with nothing running, only
    // the flag is set.
    while (m_executing) {
        if (doCancel() == 0) {
            break;
        }
        PplThreadSleep(m_retryIntervalMs);
        // Lets the execution end (it clears the flag under this mutex) between attempts.
        m_mutex.Unlock();
        m_mutex.Lock();
    }
    m_mutex.Unlock();
}

void upnpBlockingSession::Uncancel()
{
    VaskMutexGuard guard(m_mutex);
    m_cancelled = false;
}

bool upnpBlockingSession::IsCancelled()
{
    VaskMutexGuard guard(m_mutex);
    return m_cancelled;
}
