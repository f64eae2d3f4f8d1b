// A two-state lock on a semaphore initialised to 1.
#include "VaskLockID.h"

VaskLockID::VaskLockID()
{
    PplSemInit(&m_sem, 1);
}

VaskLockID::~VaskLockID()
{
    PplSemDestroy(&m_sem);
}

PplStatus VaskLockID::Lock()
{
    return PplSemWait(&m_sem);
}

PplStatus VaskLockID::Unlock()
{
    return PplSemSignal(&m_sem);
}
