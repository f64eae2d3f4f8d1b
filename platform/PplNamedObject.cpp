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

struct pplNamedEntry {
    char* name = nullptr;
    int kind = 0;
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
    for (pplNamedEntry* e = g_entries; e != nullptr; e = e->next) {
        if (e == entry) {
            return true;
        }
    }
    return false;
}

void Unlink(pplNamedEntry* entry)
{
    for (pplNamedEntry** link = &g_entries; *link != nullptr; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            return;
        }
    }
}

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
    bool attached;
};

struct PplGlobalSem {
    pplNamedEntry* entry;
};

extern "C" {

PplStatus PplShmCreate(const char* name, int size, PplShm** handle)
{
    if (handle == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *handle = nullptr;
    if (name == nullptr || size < 0) {
        return PPL_STATUS_INVALID;
    }
    RegistryGuard guard;
    if (guard.Status() != PPL_STATUS_OK) {
        return guard.Status();
    }
    if (FindByName(name) != nullptr) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    pplNamedEntry* entry = new (std::nothrow) pplNamedEntry;
    PplShm* shm = new (std::nothrow) PplShm{entry, false};
    if (entry != nullptr) {
        entry->kind = kMemoryBlock;
        entry->name = PplStrDup(name);
        entry->memory = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
    }
    if (entry == nullptr || shm == nullptr || entry->name == nullptr || entry->memory == nullptr) {
        FreeEntry(entry);
        delete shm;
        return PPL_STATUS_NO_MEMORY;
    }
    entry->next = g_entries;
    g_entries = entry;
    *handle = shm;
    return PPL_STATUS_OK;
}

PplStatus PplShmOpen(const char* name, PplShm** handle)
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
    if (entry == nullptr || entry->kind != kMemoryBlock) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    PplShm* shm = new (std::nothrow) PplShm{entry, false};
    if (shm == nullptr) {
        return PPL_STATUS_NO_MEMORY;
    }
    entry->openCount++;
    *handle = shm;
    return PPL_STATUS_OK;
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
    if (FindByName(name) != nullptr) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    pplNamedEntry* entry = new (std::nothrow) pplNamedEntry;
    PplGlobalSem* sem = new (std::nothrow) PplGlobalSem{entry};
    if (entry != nullptr) {
        entry->kind = kSemaphore;
        entry->name = PplStrDup(name);
        entry->sem = new (std::nothrow) PplSem;
    }
    if (entry == nullptr || sem == nullptr || entry->name == nullptr || entry->sem == nullptr) {
        FreeEntry(entry);
        delete sem;
        return PPL_STATUS_NO_MEMORY;
    }
    PplStatus status = PplSemInit(entry->sem, value);
    if (status != PPL_STATUS_OK) {
        FreeEntry(entry);
        delete sem;
        return status;
    }
    entry->next = g_entries;
    g_entries = entry;
    *handle = sem;
    return PPL_STATUS_OK;
}

PplStatus PplGlobalSemOpen(const char* name, PplGlobalSem** handle)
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
    if (entry == nullptr || entry->kind != kSemaphore) {
        return PPL_STATUS_NAME_CONFLICT;
    }
    PplGlobalSem* sem = new (std::nothrow) PplGlobalSem{entry};
    if (sem == nullptr) {
        return PPL_STATUS_NO_MEMORY;
    }
    entry->openCount++;
    *handle = sem;
    return PPL_STATUS_OK;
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
    Unlink(entry);
    PplSemDestroy(entry->sem);
    FreeEntry(entry);
    delete *handle;
    *handle = nullptr;
    return PPL_STATUS_OK;
}

} // extern "C"
