// A lifetime lock: a shared/exclusive mutex that every native of one family holds shared for
// its work and start and stop hold exclusive (the bridge's by default; the media-server natives
// have their own). It meets the standard SharedMutex requirements, so std::shared_lock and
// std::unique_lock take it, and with PIRL_LOCK_RANK it takes part in the lock-order check
// below every lock its natives reach (VaskLockRank.h): a native that takes it again on its own
// thread, even shared, aborts instead of risking a deadlock behind a waiting stop.
#ifndef PIRL_LIFETIME_LOCK_H
#define PIRL_LIFETIME_LOCK_H

#include <shared_mutex>

#include "VaskLockRank.h"

class PirlLifetimeLock
{
  public:
    PirlLifetimeLock() = default;
    // Another family's lock: its rank and the name a violation prints (a literal).
    PirlLifetimeLock(VaskLockRank rank, const char* name) : m_rank(rank), m_name(name) {}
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
    VaskLockRank m_rank = VASK_LOCK_RANK_BRIDGE_LIFETIME;
    const char* m_name = "bridge-lifetime";
};

#endif
