// Threads, mutexes, condition variables, counting semaphores and thread-specific keys of the
// operating-system layer. Every other thread and lock of the library is built on these.
#ifndef PPL_THREAD_H
#define PPL_THREAD_H

#include <pthread.h>
#include <semaphore.h>

#include "PplStatus.h"
#include "PplTime.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef pthread_t PplThread;
typedef pthread_mutex_t PplMutex; // not recursive
// Waits are measured on the monotonic clock: initialise with PplCondInit, never with a
// static initializer (which would measure on the wall clock).
typedef pthread_cond_t PplCond;
typedef sem_t PplSem;               // unnamed, process-private
typedef pthread_key_t PplThreadKey; // no destructor is registered for the values

typedef void* (*PplThreadRoutine)(void* arg);

// Threads. Priority and stack size are accepted and not applied: every thread gets the
// platform's default attributes. Threads are joined by their owner, never detached.
PplStatus PplThreadCreate(PplThread* thread, PplThreadRoutine routine, void* arg, int priority,
                          int stackSize);
PplStatus PplThreadJoin(PplThread* thread);
PplStatus PplThreadSleep(unsigned int milliseconds); // resumes after signals for the remaining time
PplStatus PplThreadYield(void);                      // does nothing
PplThread PplThreadSelf(void);
int PplThreadEqual(PplThread a, PplThread b); // non-zero when both denote the same thread

// Mutexes (default attributes).
PplStatus PplMutexInit(PplMutex* mutex);
PplStatus PplMutexDestroy(PplMutex* mutex);
PplStatus PplMutexLock(PplMutex* mutex);
PplStatus PplMutexUnlock(PplMutex* mutex);

// Condition variables.
PplStatus PplCondInit(PplCond* cond);
PplStatus PplCondDestroy(PplCond* cond);
PplStatus PplCondSignal(PplCond* cond);
PplStatus PplCondBroadCast(PplCond* cond);
PplStatus PplCondWait(PplCond* cond, PplMutex* mutex);
// Waits at most the given time: 0 when woken, PPL_STATUS_TIMED_OUT when the time ran out.
// A negative time counts as 0. The deadline is taken on the monotonic clock, so setting the
// wall clock (or a test clock) neither stretches nor cuts the wait.
PplStatus PplCondTimedWait(PplCond* cond, PplMutex* mutex, int milliseconds);
// The clock the condition variables measure against (CLOCK_MONOTONIC, read directly).
PplStatus PplCondGetCurrentAbsTime(PplTime* now);

// Semaphores.
PplStatus PplSemInit(PplSem* sem, unsigned int value);
PplStatus PplSemDestroy(PplSem* sem);
PplStatus PplSemWait(PplSem* sem);
PplStatus PplSemPoll(PplSem* sem); // PPL_STATUS_WOULD_BLOCK when the value is 0
PplStatus PplSemSignal(PplSem* sem);
PplStatus PplSemGetValue(PplSem* sem, int* value);

// Thread-specific keys.
PplStatus PplThreadKeyCreate(PplThreadKey* key);
PplStatus PplThreadKeyDelete(PplThreadKey* key);
PplStatus PplThreadSetSpecific(PplThreadKey* key, void* value);
PplStatus PplThreadUnsetSpecific(PplThreadKey* key);
void* PplThreadGetSpecific(PplThreadKey* key); // null when none was set

#ifdef __cplusplus
}
#endif

#endif
