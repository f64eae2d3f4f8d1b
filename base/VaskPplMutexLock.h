// Scoped holder of a platform mutex, for the base classes that keep a PplMutex of their own
// (so that condition variables and queue waits can release it).
#ifndef VASK_PPL_MUTEX_LOCK_H
#define VASK_PPL_MUTEX_LOCK_H

#include "PplThread.h"

class VaskPplMutexLock
{
  public:
    explicit VaskPplMutexLock(PplMutex* mutex) : mutex_(mutex) { PplMutexLock(mutex_); }
    ~VaskPplMutexLock() { PplMutexUnlock(mutex_); }

    VaskPplMutexLock(const VaskPplMutexLock&) = delete;
    VaskPplMutexLock& operator=(const VaskPplMutexLock&) = delete;

  private:
    PplMutex* mutex_;
};

#endif
