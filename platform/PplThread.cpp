// Threads, mutexes, condition variables, semaphores and thread keys over POSIX threads.
// Condition variables wait on CLOCK_MONOTONIC so that wall-clock steps do not move deadlines.
#include "PplThread.h"

#include <errno.h>
#include <time.h>

#include "PplErrorMap.h"

extern "C" {

PplStatus PplThreadCreate(PplThread* thread, PplThreadRoutine routine, void* arg, int priority, int stackSize)
{
    // Priority and stack size are accepted and deliberately not applied.
    (void)priority;
    (void)stackSize;
    if (thread == nullptr || routine == nullptr) {
        return PPL_STATUS_INVALID;
    }
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        return pplThreadErrorToStatus(rc);
    }
    rc = pthread_create(thread, &attr, routine, arg);
    pthread_attr_destroy(&attr);
    return pplThreadErrorToStatus(rc);
}

PplStatus PplThreadJoin(PplThread* thread)
{
    if (thread == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadErrorToStatus(pthread_join(*thread, nullptr));
}

PplStatus PplThreadSleep(unsigned int milliseconds)
{
    struct timespec request;
    request.tv_sec = milliseconds / 1000;
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    struct timespec remaining;
    while (nanosleep(&request, &remaining) != 0) {
        if (errno != EINTR) {
            return PPL_STATUS_FAILURE;
        }
        request = remaining;
    }
    return PPL_STATUS_OK;
}

PplStatus PplThreadYield(void)
{
    return PPL_STATUS_OK;
}

PplThread PplThreadSelf(void)
{
    return pthread_self();
}

int PplThreadEqual(PplThread a, PplThread b)
{
    return pthread_equal(a, b);
}

PplStatus PplMutexInit(PplMutex* mutex)
{
    if (mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadErrorToStatus(pthread_mutex_init(mutex, nullptr));
}

PplStatus PplMutexDestroy(PplMutex* mutex)
{
    if (mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadErrorToStatus(pthread_mutex_destroy(mutex));
}

PplStatus PplMutexLock(PplMutex* mutex)
{
    if (mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadErrorToStatus(pthread_mutex_lock(mutex));
}

PplStatus PplMutexUnlock(PplMutex* mutex)
{
    if (mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadErrorToStatus(pthread_mutex_unlock(mutex));
}

PplStatus PplCondInit(PplCond* cond)
{
    if (cond == nullptr) {
        return PPL_STATUS_INVALID;
    }
    pthread_condattr_t attr;
    int rc = pthread_condattr_init(&attr);
    if (rc != 0) {
        return pplCondErrorToStatus(rc);
    }
    rc = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (rc == 0) {
        rc = pthread_cond_init(cond, &attr);
    }
    pthread_condattr_destroy(&attr);
    return pplCondErrorToStatus(rc);
}

PplStatus PplCondDestroy(PplCond* cond)
{
    if (cond == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplCondErrorToStatus(pthread_cond_destroy(cond));
}

PplStatus PplCondSignal(PplCond* cond)
{
    if (cond == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplCondErrorToStatus(pthread_cond_signal(cond));
}

PplStatus PplCondBroadCast(PplCond* cond)
{
    if (cond == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplCondErrorToStatus(pthread_cond_broadcast(cond));
}

PplStatus PplCondWait(PplCond* cond, PplMutex* mutex)
{
    if (cond == nullptr || mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplCondErrorToStatus(pthread_cond_wait(cond, mutex));
}

PplStatus PplCondGetCurrentAbsTime(PplTime* now)
{
    if (now == nullptr) {
        return PPL_STATUS_INVALID;
    }
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        now->sec = 0;
        now->usec = 0;
        return PPL_STATUS_FAILURE;
    }
    now->sec = ts.tv_sec;
    now->usec = ts.tv_nsec / 1000;
    return PPL_STATUS_OK;
}

PplStatus PplCondTimedWait(PplCond* cond, PplMutex* mutex, int milliseconds)
{
    if (cond == nullptr || mutex == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    // Read directly, never through the test time source: a frozen test clock must not hang
    // a wait, and the condition variable measures on this same clock.
    struct timespec deadline;
    if (clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) {
        return PPL_STATUS_FAILURE;
    }
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec > 999999999L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc;
    do {
        rc = pthread_cond_timedwait(cond, mutex, &deadline);
    } while (rc == EINTR);
    return pplCondErrorToStatus(rc);
}

PplStatus PplSemInit(PplSem* sem, unsigned int value)
{
    if (sem == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (sem_init(sem, 0, value) != 0) {
        return errno == EINVAL ? PPL_STATUS_INVALID : PPL_STATUS_FAILURE;
    }
    return PPL_STATUS_OK;
}

PplStatus PplSemDestroy(PplSem* sem)
{
    if (sem != nullptr) {
        sem_destroy(sem);
    }
    return PPL_STATUS_OK;
}

PplStatus PplSemWait(PplSem* sem)
{
    if (sem == nullptr) {
        return PPL_STATUS_INVALID;
    }
    while (sem_wait(sem) != 0) {
        if (errno != EINTR) {
            return PPL_STATUS_FAILURE;
        }
    }
    return PPL_STATUS_OK;
}

PplStatus PplSemPoll(PplSem* sem)
{
    if (sem == nullptr) {
        return PPL_STATUS_INVALID;
    }
    while (sem_trywait(sem) != 0) {
        if (errno == EAGAIN) {
            return PPL_STATUS_WOULD_BLOCK;
        }
        if (errno != EINTR) {
            return PPL_STATUS_FAILURE;
        }
    }
    return PPL_STATUS_OK;
}

PplStatus PplSemSignal(PplSem* sem)
{
    if (sem == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return sem_post(sem) == 0 ? PPL_STATUS_OK : PPL_STATUS_FAILURE;
}

PplStatus PplSemGetValue(PplSem* sem, int* value)
{
    if (sem == nullptr || value == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return sem_getvalue(sem, value) == 0 ? PPL_STATUS_OK : PPL_STATUS_FAILURE;
}

PplStatus PplThreadKeyCreate(PplThreadKey* key)
{
    if (key == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadKeyErrorToStatus(pthread_key_create(key, nullptr));
}

PplStatus PplThreadKeyDelete(PplThreadKey* key)
{
    if (key == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadKeyErrorToStatus(pthread_key_delete(*key));
}

PplStatus PplThreadSetSpecific(PplThreadKey* key, void* value)
{
    if (key == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return pplThreadKeyErrorToStatus(pthread_setspecific(*key, value));
}

PplStatus PplThreadUnsetSpecific(PplThreadKey* key)
{
    return PplThreadSetSpecific(key, nullptr);
}

void* PplThreadGetSpecific(PplThreadKey* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    return pthread_getspecific(*key);
}

} // extern "C"
