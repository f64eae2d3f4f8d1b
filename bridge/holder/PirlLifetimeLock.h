// The bridge's lifetime lock: a shared/exclusive mutex that every control-point native holds
// shared for its work and start and stop hold exclusive. It meets the standard SharedMutex
// requirements, so std::shared_lock and std::unique_lock take it, and with PIRL_LOCK_RANK it
// takes part in the lock-order check below every other ranked lock (VaskLockRank.h): a
// native that takes it again on its own thread, even shared, aborts instead of risking a
// deadlock behind a waiting stop.
#ifndef PIRL_LIFETIME_LOCK_H
#define PIRL_LIFETIME_LOCK_H

#include <shared_mutex>

class PirlLifetimeLock
{
  public:
    PirlLifetimeLock() = default;
    PirlLifetimeLock(const PirlLifetimeLock&) = delete;
    PirlLifetimeLock& operator=(const PirlLifetimeLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

  private:
    std::shared_mutex m_mutex;
};

#endif
