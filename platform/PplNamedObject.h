// Process-wide named memory blocks and named semaphores. Names are unique across both
// kinds; the registry is guarded by one process-wide mutex, the objects themselves are not.
#ifndef PPL_NAMED_OBJECT_H
#define PPL_NAMED_OBJECT_H

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PplShm PplShm;             // a handle to a named memory block
typedef struct PplGlobalSem PplGlobalSem; // a handle to a named semaphore

// Memory blocks. The creator's handle does not count as open: the block can be destroyed
// through it once every handle from PplShmOpen is closed.
PplStatus PplShmCreate(const char* name, int size, PplShm** handle);
PplStatus PplShmOpen(const char* name, PplShm** handle);
PplStatus PplShmAttach(PplShm* handle, void** memory); // PPL_STATUS_INVALID when already attached
PplStatus PplShmDetach(PplShm* handle);
PplStatus PplShmClose(PplShm** handle);   // nulls *handle
PplStatus PplShmDestroy(PplShm** handle); // nulls *handle

// Semaphores. Waits happen outside the registry lock.
PplStatus PplGlobalSemCreate(const char* name, unsigned int value, PplGlobalSem** handle);
PplStatus PplGlobalSemOpen(const char* name, PplGlobalSem** handle);
PplStatus PplGlobalSemWait(PplGlobalSem* handle);
PplStatus PplGlobalSemSignal(PplGlobalSem* handle);
PplStatus PplGlobalSemGetValue(PplGlobalSem* handle, int* value);
PplStatus PplGlobalSemClose(PplGlobalSem** handle);   // nulls *handle
PplStatus PplGlobalSemDestroy(PplGlobalSem** handle); // nulls *handle

#ifdef __cplusplus
}
#endif

#endif
