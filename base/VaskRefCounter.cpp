// Counter of outstanding users on a semaphore, with a polling wait for a shutdown.
#include "VaskRefCounter.h"

#include "VaskStatus.h"

VaskRefCounter::VaskRefCounter()
{
    PplSemInit(&m_sem, 0);
}

VaskRefCounter::~VaskRefCounter()
{
    PplSemDestroy(&m_sem);
}

void VaskRefCounter::Increase()
{
    PplSemSignal(&m_sem);
}

void VaskRefCounter::Decrease()
{
    PplSemWait(&m_sem);
}

uint32_t VaskRefCounter::GetCount()
{
    int value = 0;
    if (PplSemGetValue(&m_sem, &value) != PPL_STATUS_OK || value < 0) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

int VaskRefCounter::Wait(unsigned int limit, int timeoutMs, int intervalMs)
{
    // A zero interval would never use up a positive time-out.
    const int interval = intervalMs < 1 ? 1 : intervalMs;
    int remaining = timeoutMs;
    while (GetCount() > limit) {
        if (timeoutMs == 0 || (timeoutMs > 0 && remaining <= 0)) {
            return VASK_ERR_TIMEOUT;
        }
        if (timeoutMs < 0) {
            PplThreadSleep(static_cast<unsigned int>(interval));
        } else {
            int slice = remaining < interval ? remaining : interval;
            PplThreadSleep(static_cast<unsigned int>(slice));
            remaining -= slice;
        }
    }
    return VASK_OK;
}
