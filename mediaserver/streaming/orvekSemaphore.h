// The streaming layer's lock: a platform mutex behind Lock/Unlock that do nothing when the
// mutex could not be made, and its scoped holder.
#ifndef ORVEK_SEMAPHORE_H
#define ORVEK_SEMAPHORE_H

#include "PplThread.h"

class orvekSemaphore
{
  public:
    // Creates its own mutex; valid only when that worked.
    orvekSemaphore();
    // Takes over a mutex made with PplMutexInit and new.
    explicit orvekSemaphore(PplMutex* mutex);
    virtual void LockSemaphore();
    virtual void UnlockSemaphore();
    virtual ~orvekSemaphore();

    bool IsValid() const { return m_valid; }

    orvekSemaphore(const orvekSemaphore&) = delete;
    orvekSemaphore& operator=(const orvekSemaphore&) = delete;

  private:
    bool m_valid;
    PplMutex* m_mutex;
};

class orvekSemaphoreGuard
{
  public:
    explicit orvekSemaphoreGuard(orvekSemaphore* semaphore) : m_semaphore(semaphore)
    {
        if (m_semaphore != nullptr) {
            m_semaphore->LockSemaphore();
        }
    }
    ~orvekSemaphoreGuard()
    {
        if (m_semaphore != nullptr) {
            m_semaphore->UnlockSemaphore();
        }
    }

    orvekSemaphoreGuard(const orvekSemaphoreGuard&) = delete;
    orvekSemaphoreGuard& operator=(const orvekSemaphoreGuard&) = delete;

  private:
    orvekSemaphore* m_semaphore;
};

#endif
