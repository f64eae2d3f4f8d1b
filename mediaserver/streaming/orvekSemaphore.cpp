// The streaming layer's lock over one platform mutex.
#include "orvekSemaphore.h"

#include <new>

// Owns one heap mutex and lets callers lock without testing it. When it could not be made, the
// pointer is null and both calls do nothing, so there is no mutual exclusion; IsValid tells.
orvekSemaphore::orvekSemaphore() : m_valid(false), m_mutex(new (std::nothrow) PplMutex)
{
    if (m_mutex != nullptr) {
        if (PplMutexInit(m_mutex) == PPL_STATUS_OK) {
            m_valid = true;
        } else {
            // Deleted without PplMutexDestroy, as it was never initialised; null keeps the
            // destructor away from it.
            delete m_mutex;
            m_mutex = nullptr;
        }
    }
}

orvekSemaphore::orvekSemaphore(PplMutex* mutex) : m_valid(mutex != nullptr), m_mutex(mutex) {}

orvekSemaphore::~orvekSemaphore()
{
    if (m_mutex != nullptr) {
        PplMutexDestroy(m_mutex);
        delete m_mutex;
    }
}

void orvekSemaphore::LockSemaphore()
{
    if (m_valid) {
        PplMutexLock(m_mutex);
    }
}

void orvekSemaphore::UnlockSemaphore()
{
    if (m_valid) {
        PplMutexUnlock(m_mutex);
    }
}
