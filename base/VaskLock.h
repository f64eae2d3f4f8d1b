// Scoped guard of a VaskLockID: locks at construction, unlocks at destruction.
#ifndef VASK_LOCK_H
#define VASK_LOCK_H

#include "VaskLockID.h"

class VaskLock
{
  public:
    explicit VaskLock(VaskLockID* lock) : m_lock(lock)
    {
        if (m_lock != nullptr) {
            m_lock->Lock();
        }
    }
    ~VaskLock()
    {
        if (m_lock != nullptr) {
            m_lock->Unlock();
        }
    }

    VaskLock(const VaskLock&) = delete;
    VaskLock& operator=(const VaskLock&) = delete;

  private:
    VaskLockID* m_lock;
};

#endif
