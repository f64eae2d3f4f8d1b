// The process-wide registry of named memory blocks and named semaphores: one singly
// linked list under pplLocalMutex. A handle's entry stays registered while the handle
// lives, because an entry is destroyed only through its last handle.
#include "PplNamedObject.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "PplString.h"
#include "PplThread.h"

namespace
{

enum EntryKind { kMemoryBlock = 1, kSemaphore = 2 };

// The kind decides which payload pointer is set: memory for kMemoryBlock, sem for kSemaphore. The
// null defaults let FreeEntry take an entry that is only half built.
struct pplNamedEntry {
    char* name = nullptr;
    int kind = 0;
    // Works out as living handles minus one: creation leaves 0, each open adds one, and each close
    // takes one away, the creator's included. At 0 a single handle is left, and that one may
    // destroy the entry.
    int32_t openCount = 0; // handles from Open not yet closed; the creator's does not count
    unsigned char* memory = nullptr;
    PplSem* sem = nullptr;
    pplNamedEntry* next = nullptr;
};

// The registry mutex: constructed when the library is loaded, destroyed at process exit.
class pplStaticMutex
{
  public:
    pplStaticMutex() { initStatus_ = PplMutexInit(&mutex_); }
    ~pplStaticMutex()
    {
        if (initStatus_ == PPL_STATUS_OK) {
            PplMutexDestroy(&mutex_);
        }
    }
    pplStaticMutex(const pplStaticMutex&) = delete;
    pplStaticMutex& operator=(const pplStaticMutex&) = delete;

    // A failed PplMutexInit is remembered, so every Lock then returns that error without touching
    // the mutex.
    PplStatus Lock() { return initStatus_ != PPL_STATUS_OK ? initStatus_ : PplMutexLock(&mutex_); }
    void Unlock() { PplMutexUnlock(&mutex_); }

  private:
    PplMutex mutex_;
    PplStatus initStatus_;
};

pplStaticMutex pplLocalMutex;
pplNamedEntry* g_entries = nullptr;

// Scoped hold of the registry lock; Status() tells whether it was taken.
class RegistryGuard
{
  public:
    RegistryGuard() : status_(pplLocalMutex.Lock()) {}
    ~RegistryGuard()
    {
        // After a failed Lock this thread holds nothing, so there is nothing to unlock.
        if (status_ == PPL_STATUS_OK) {
            pplLocalMutex.Unlock();
        }
    }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;
    PplStatus Status() const { return status_; }

  private:
    PplStatus status_;
};

// Lookups and changes below run with the registry lock held.
pplNamedEntry* FindByName(const char* name)
{
    for (pplNamedEntry* e = g_entries; e != nullptr; e = e->next) {
        if (strcmp(e->name, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

bool IsRegistered(const pplNamedEntry* entry)
{
    // Compares addresses and reads nothing through entry itself.
    for (pplNamedEntry* e = g_entries; e != nullptr; e = e->next) {
        if (e == entry) {
            return true;
        }
    }
    return false;
}

void Unlink(pplNamedEntry* entry)
{
    // link is the address of the pointer that leads to the current entry, first g_entries and then
    // a next field, so removing the head needs no case of its own. An entry that is not listed
    // changes nothing.
    for (pplNamedEntry** link = &g_entries; *link != nullptr; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            return;
        }
    }
}

// Frees storage only. A registered entry must be unlinked first, and an initialised semaphore must
// have gone through PplSemDestroy.
void FreeEntry(pplNamedEntry* entry)
{
    if (entry == nullptr) {
        return;
    }
    delete[] entry->name;
    delete[] entry->memory;
    delete entry->sem;
    delete entry;
}

} // namespace

struct PplShm {
    pplNamedEntry* entry;
    // Belongs to the handle, not to the block: two handles to one block attach and detach
    // independently.
    bool attached = false;
};

struct PplGlobalSem {
    pplNamedEntry* entry;
};

namespace
{

// Registers a new entry of the given kind and returns its creator's handle. initPayload gives the
// entry its memory block or semaphore; on a failure nothing stays registered.
template <typename Handle, typename InitPayload>
PplStatus CreateNamed(const char* name, bool argsValid, int kind, Handle** handle, InitPayload initPayload)
{
    if (handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *handle = nullptr;
    if (name == nullptr || !argsValid) {
        return PPL_STATUS_INVALID;
    }
    // Held until return, which makes the name check and the insertion one step: of two threads
    // creating the same name, one gets the conflict.
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    // The kind is not compared, so blocks and semaphores share one set of names: a block "a" rules
    // out a semaphore "a".
    if (FindByName(name) != nullptr) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    pplNamedEntry* entry = new (std::nothrow) pplNamedEntry;
    // Brace initialisation sets the first member, so entry must stay the first field of each
    // handle type.
    Handle* created = new (std::nothrow) Handle{entry};
    if (entry != nullptr) {
        entry->kind = kind;
        entry->name = PplStrDup(name);
    }
    // One exit for three allocations: FreeEntry and delete both accept null, so whichever
    // succeeded is released.
    if (entry == nullptr || created == nullptr || entry->name == nullptr) {
        FreeEntry(entry);
        delete created;
        return PPL_STATUS_NO_MEMORY;
    }
    // Runs before the entry is linked, so a failed payload needs no unlinking.
    PplStatus status = initPayload(entry);
    if (status != PPL_STATUS_OK) {
        FreeEntry(entry);
        delete created;
        return status;
    }
    entry->next = g_entries;
    g_entries = entry;
    *handle = created;
    return PPL_STATUS_OK;
}

// A further handle to the entry registered under name, which must be of the given kind.
template <typename Handle> PplStatus OpenNamed(const char* name, int kind, Handle** handle)
{
    if (handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *handle = nullptr;
    if (name == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    pplNamedEntry* entry = FindByName(name);
    // An unknown name and a name held by the other kind give the same status.
    if (entry == nullptr || entry->kind != kind) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    Handle* opened = new (std::nothrow) Handle{entry};
    if (opened == nullptr) {
        return PPL_STATUS_NO_MEMORY;
    }
    // Counted only once the handle exists, so a failed allocation leaves the count as it was.
    entry->openCount++;
    *handle = opened;
    return PPL_STATUS_OK;
}

} // namespace

extern "C" {

PplStatus PplShmCreate(const char* name, int size, PplShm** handle)
{
    return CreateNamed(name, size >= 0, kMemoryBlock, handle, [size](pplNamedEntry* entry) {
        // The size was checked before this runs, so the cast never sees a negative value. The
        // trailing () zero-fills the block, and size 0 still yields a non-null pointer.
        entry->memory = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
        return entry->memory != nullptr ? PPL_STATUS_OK : PPL_STATUS_NO_MEMORY;
    });
}

PplStatus PplShmOpen(const char* name, PplShm** handle)
{
    return OpenNamed(name, kMemoryBlock, handle);
}

PplStatus PplShmAttach(PplShm* handle, void** memory)
{
    if (handle == nullptr || memory == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    // A second attach needs a detach in between. Attached handles to one block all receive the
    // same pointer.
    if (handle->attached) {
        return PPL_STATUS_INVALID;
    }
    handle->attached = true;
    *memory = handle->entry->memory;
    return PPL_STATUS_OK;
}

PplStatus PplShmDetach(PplShm* handle)
{
    if (handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    // Only clears the mark that holds back close and destroy; the block stays allocated. Detaching
    // an unattached handle succeeds too.
    handle->attached = false;
    return PPL_STATUS_OK;
}

PplStatus PplShmClose(PplShm** handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    PplShm* shm = *handle;
    if (shm->attached) {
        return PPL_STATUS_INVALID;
    }
    // The entry stays registered whatever the count. With one handle left it drops from 0 to -1,
    // and a later open finds the same contents and brings it back to 0.
    shm->entry->openCount--;
    delete shm;
    *handle = nullptr;
    return PPL_STATUS_OK;
}

PplStatus PplShmDestroy(PplShm** handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    PplShm* shm = *handle;
    // With a creator and one opened handle the count is 1 and destroy is refused through either;
    // once one of them closes, the other may destroy.
    if (shm->attached || !IsRegistered(shm->entry) || shm->entry->openCount != 0) {
        return PPL_STATUS_INVALID;
    }
    Unlink(shm->entry);
    FreeEntry(shm->entry);
    delete shm;
    *handle = nullptr;
    return PPL_STATUS_OK;
}

PplStatus PplGlobalSemCreate(const char* name, unsigned int value, PplGlobalSem** handle)
{
    return CreateNamed(name, true, kSemaphore, handle, [value](pplNamedEntry* entry) {
        entry->sem = new (std::nothrow) PplSem;
        // If PplSemInit fails, CreateNamed deletes the semaphore without calling PplSemDestroy on
        // it.
        return entry->sem != nullptr ? PplSemInit(entry->sem, value) : PPL_STATUS_NO_MEMORY;
    });
}

PplStatus PplGlobalSemOpen(const char* name, PplGlobalSem** handle)
{
    return OpenNamed(name, kSemaphore, handle);
}

} // extern "C"

namespace
{

// The semaphore of a handle, found under the registry lock; waits happen after it is released.
PplStatus FindSem(PplGlobalSem* handle, PplSem** sem)
{
    if (handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // The lock ends with this function. Were it held during a wait, the signal that should end the
    // wait could not get past its own FindSem.
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    if (!IsRegistered(handle->entry)) {
        return PPL_STATUS_INVALID;
    }
    *sem = handle->entry->sem;
    return PPL_STATUS_OK;
}

} // namespace

extern "C" {

PplStatus PplGlobalSemWait(PplGlobalSem* handle)
{
    PplSem* sem = nullptr;
    PplStatus status = FindSem(handle, &sem);
    // Waits on the bare pointer with no lock held, so the handle must not be destroyed before the
    // wait returns.
    return status != PPL_STATUS_OK ? status : PplSemWait(sem);
}

PplStatus PplGlobalSemSignal(PplGlobalSem* handle)
{
    PplSem* sem = nullptr;
    PplStatus status = FindSem(handle, &sem);
    return status != PPL_STATUS_OK ? status : PplSemSignal(sem);
}

PplStatus PplGlobalSemGetValue(PplGlobalSem* handle, int* value)
{
    PplSem* sem = nullptr;
    PplStatus status = FindSem(handle, &sem);
    return status != PPL_STATUS_OK ? status : PplSemGetValue(sem, value);
}

// As with blocks, closing gives up the handle and leaves the semaphore registered with its value,
// ready for a later open.
PplStatus PplGlobalSemClose(PplGlobalSem** handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    (*handle)->entry->openCount--;
    delete *handle;
    *handle = nullptr;
    return PPL_STATUS_OK;
}

PplStatus PplGlobalSemDestroy(PplGlobalSem** handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    pplNamedEntry* entry = (*handle)->entry;
    if (!IsRegistered(entry) || entry->openCount != 0) {
        return PPL_STATUS_INVALID;
    }
    // Unlinked first, so that no lookup can reach the entry once its semaphore is torn down.
    Unlink(entry);
    // Must come before FreeEntry, which deletes the PplSem object without ending the semaphore in
    // it.
    PplSemDestroy(entry->sem);
    FreeEntry(entry);
    delete *handle;
    *handle = nullptr;
    return PPL_STATUS_OK;
}

} // extern "C"
