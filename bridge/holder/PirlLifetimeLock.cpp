// The lifetime lock over std::shared_mutex, with the debug lock-order check.
#include "PirlLifetimeLock.h"

#include "VaskLockRank.h"

namespace
{
void Acquire([[maybe_unused]] const void* lock, [[maybe_unused]] VaskLockRank rank,
             [[maybe_unused]] const char* name)
{
#if PIRL_LOCK_RANK
    // Checked before blocking, so that a second take aborts instead of deadlocking.
    vaskLockRankAcquire(lock, rank, name);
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
    Acquire(this, m_rank, m_name);
    m_mutex.lock();
}

bool PirlLifetimeLock::try_lock()
{
    Acquire(this, m_rank, m_name);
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
    Acquire(this, m_rank, m_name);
    m_mutex.lock_shared();
}

bool PirlLifetimeLock::try_lock_shared()
{
    Acquire(this, m_rank, m_name);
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
