// The polymorphic mutex over the platform mutex.
#include "VaskMutex.h"

VaskMutex::VaskMutex() : m_rank(VASK_LOCK_RANK_NONE), m_name(nullptr)
{
    PplMutexInit(&m_mutex);
}

VaskMutex::VaskMutex(VaskLockRank rank, const char* name) : m_rank(rank), m_name(name)
{
    PplMutexInit(&m_mutex);
}

VaskMutex::~VaskMutex()
{
    PplMutexDestroy(&m_mutex);
}

PplStatus VaskMutex::Lock()
{
#if PIRL_LOCK_RANK
    if (m_rank != VASK_LOCK_RANK_NONE) {
        // Checked before blocking, so that an inversion aborts instead of deadlocking.
        vaskLockRankAcquire(this, m_rank, m_name);
        PplStatus status = PplMutexLock(&m_mutex);
        if (status != PPL_STATUS_OK) {
            vaskLockRankRelease(this);
        }
        return status;
    }
#endif
    return PplMutexLock(&m_mutex);
}

PplStatus VaskMutex::Unlock()
{
#if PIRL_LOCK_RANK
    if (m_rank != VASK_LOCK_RANK_NONE) {
        vaskLockRankRelease(this);
    }
#endif
    return PplMutexUnlock(&m_mutex);
}
