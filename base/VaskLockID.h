// A two-state lock on a semaphore: not recursive, and a thread other than the one that took
// it may release it. Guards string records and other short critical sections.
#ifndef VASK_LOCK_ID_H
#define VASK_LOCK_ID_H

#include "PplStatus.h"
#include "PplThread.h"

class VaskLockID
{
  public:
    VaskLockID();
    ~VaskLockID();

    PplStatus Lock();   // waits until the lock is free, then takes it
    PplStatus Unlock(); // frees it (from any thread)

    VaskLockID(const VaskLockID&) = delete;
    VaskLockID& operator=(const VaskLockID&) = delete;

  private:
    PplSem m_sem;
};

#endif
