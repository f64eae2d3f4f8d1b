// The lifetime lock over std::shared_mutex, with the debug lock-order check.
#include "PirlLifetimeLock.h"

#include "VaskLockRank.h"

namespace
{
const char kName[] = "bridge-lifetime";

void Acquire([[maybe_unused]] const void* lock)
{
#if PIRL_LOCK_RANK
    // Checked before blocking, so that a second take aborts instead of deadlocking.
    vaskLockRankAcquire(lock, VASK_LOCK_RANK_BRIDGE_LIFETIME, kName);
#endif
}

void Release([[maybe_unused]] const void* lock)
{
#if PIRL_LOCK_RANK
    vaskLockRankRelease(lock);
#endif
}
} // namespace

void PirlLifetimeLock::lock()
{
    Acquire(this);
    m_mutex.lock();
}

bool PirlLifetimeLock::try_lock()
{
    Acquire(this);
    if (m_mutex.try_lock()) {
        return true;
    }
    Release(this);
    return false;
}

void PirlLifetimeLock::unlock()
{
    Release(this);
    m_mutex.unlock();
}

void PirlLifetimeLock::lock_shared()
{
    Acquire(this);
    m_mutex.lock_shared();
}

bool PirlLifetimeLock::try_lock_shared()
{
    Acquire(this);
    if (m_mutex.try_lock_shared()) {
        return true;
    }
    Release(this);
    return false;
}

void PirlLifetimeLock::unlock_shared()
{
    Release(this);
    m_mutex.unlock_shared();
}
