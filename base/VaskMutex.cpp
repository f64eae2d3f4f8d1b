// The polymorphic mutex over the platform mutex.
#include "VaskMutex.h"

VaskMutex::VaskMutex()
{
    PplMutexInit(&m_mutex);
}

VaskMutex::~VaskMutex()
{
    PplMutexDestroy(&m_mutex);
}

PplStatus VaskMutex::Lock()
{
    return PplMutexLock(&m_mutex);
}

PplStatus VaskMutex::Unlock()
{
    return PplMutexUnlock(&m_mutex);
}
