// The general mutex of shared objects in the base library and above: one platform mutex
// (default attributes, not recursive) behind a virtual Lock/Unlock.
#ifndef VASK_MUTEX_H
#define VASK_MUTEX_H

#include "PplStatus.h"
#include "PplThread.h"
#include "VaskLockRank.h"

class VaskMutex
{
  public:
    VaskMutex();
    // A ranked mutex: with PIRL_LOCK_RANK every Lock checks the order (VaskLockRank.h);
    // without it the rank and the name are kept but not used. The name must outlive the mutex.
    VaskMutex(VaskLockRank rank, const char* name);
    virtual ~VaskMutex();

    virtual PplStatus Lock();
    virtual PplStatus Unlock();

    // The platform mutex itself, for waits that release it (condition variables, queue Take).
    PplMutex* GetPplMutex() { return &m_mutex; }

    VaskMutex(const VaskMutex&) = delete;
    VaskMutex& operator=(const VaskMutex&) = delete;

  private:
    // The same members in every build: code built without the option may use a library built
    // with it, and the other way round.
    PplMutex m_mutex;
    [[maybe_unused]] VaskLockRank m_rank;
    [[maybe_unused]] const char* m_name;
};

// Scoped holder of a VaskMutex (locks through the virtual interface).
class VaskMutexGuard
{
  public:
    explicit VaskMutexGuard(VaskMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~VaskMutexGuard() { m_mutex.Unlock(); }

    VaskMutexGuard(const VaskMutexGuard&) = delete;
    VaskMutexGuard& operator=(const VaskMutexGuard&) = delete;

  private:
    VaskMutex& m_mutex;
};

#endif
